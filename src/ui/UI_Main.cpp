/*
 * Builds a level's play state when the HUD opens, then runs the joystick, progress bar and action
 * buttons over it. Init works through the game manager in a fixed order: manager, commander,
 * camera, then bar and counters. Each frame Update turns the pointer into press, hold and release
 * steps, which steer the commander or, with moveType 1, the gunship. FixedUpdate decides which
 * strike and pick-up buttons show and does nothing while isStart is set. curEnemyID and curValue
 * together place the bar: whole bases taken plus the share of the current one.
 */
#include "ui/UI_Main.h"

#include <algorithm>
#include <string>

#include "data/StaticData.h"
#include "services/StatisticData.h"
#include "data/UI_Config.h"
#include "data/UserData.h"
#include "game/MM_CameraMove.h"
#include "game/MM_GameManager.h"
#include "game/MM_LevelManager.h"
#include "game/MM_StartAttack.h"
#include "platform/core/FieldList.h"
#include "platform/core/OwnedBy.h"
#include "platform/core/Platform.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/PlatformInput.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiText.h"
#include "ui/UIManager.h"
#include "ui/UI_Loading.h"
#include "strikes/MM_Nbomb.h"
#include "ui/UI_BtnShow.h"
#include "ui/UI_BtnShowTime.h"
#include "units/MM_Player.h"
#include "strikes/MM_SupportWeapon.h"
#include "services/GameAdvert.h"

namespace {
constexpr float kTinyDrag = 0.00001f;

void Show(const platform::Ref<platform::SceneObject>& obj, bool shown) {
    if (obj) obj->SetActive(shown);
}

// A missing object or one without a button is skipped, so a layout may leave a control out.
void Bind(const platform::Ref<platform::SceneObject>& obj, std::function<void()> action) {
    if (!obj) return;
    if (auto* button = obj->Get<platform::UiButton>()) button->AddListener(std::move(action));
}

// A press that has not moved yet has length 0, and dividing by it would give NaN positions. Such
// short drags count as no direction.
glm::vec3 UnitOrZero(const glm::vec3& v) {
    const float length = glm::length(v);
    return length <= kTinyDrag ? glm::vec3(0.0f) : v / length;
}

// Without an advert service the reward is dropped and never runs.
void RequestVideo(const std::string& placement, std::function<void()> reward) {
    if (GameAdvert::instance) GameAdvert::instance->ShowRequestRewardBasedVideo(placement, std::move(reward));
}

// The ids are separated by slashes: "4/7/9" has two of them and so means three bases. The result
// is at least 1, which keeps the division by it in OnInit_LevelProgress valid.
int BaseCount(const std::string& enemyIDs) {
    return static_cast<int>(std::count(enemyIDs.begin(), enemyIDs.end(), '/')) + 1;
}
}  // namespace

void UI_Main::DescribeFields(platform::FieldList& f) {
    UIParent::DescribeFields(f);
    f.Add("m_MoveUI_Obj", &UI_Main::m_MoveUI_Obj);
    f.Add("m_CurMouseDis_Tra", &UI_Main::m_CurMouseDis_Tra);
    f.Add("m_CurMouseDir_Tra", &UI_Main::m_CurMouseDir_Tra);
    f.Add("mouseUIStartPos", &UI_Main::mouseUIStartPos);
    f.Add("mouseRadius", &UI_Main::mouseRadius);
    f.Add("mouseStartPos", &UI_Main::mouseStartPos);
    f.Add("mouseEndPos", &UI_Main::mouseEndPos);
    f.Add("mouseDir", &UI_Main::mouseDir);
    f.Add("mouseDis", &UI_Main::mouseDis);
    f.Add("clickObject", &UI_Main::clickObject);
    f.Add("moveType", &UI_Main::moveType);
    f.Add("m_LevelProgress_Obj", &UI_Main::m_LevelProgress_Obj);
    f.Add("m_Level_Slider", &UI_Main::m_Level_Slider);
    f.Add("m_LevelTarget_Tra", &UI_Main::m_LevelTarget_Tra);
    f.Add("targetSprites", &UI_Main::targetSprites);
    f.Add("targetLength", &UI_Main::targetLength);
    f.Add("targetStartPos", &UI_Main::targetStartPos);
    f.Add("targetInterval", &UI_Main::targetInterval);
    f.Add("curEnemyID", &UI_Main::curEnemyID);
    f.Add("curValue", &UI_Main::curValue);
    f.Add("m_Level_Text", &UI_Main::m_Level_Text);
    f.Add("m_Setting_Btn_Obj", &UI_Main::m_Setting_Btn_Obj);
    f.Add("m_StartAttack_Obj", &UI_Main::m_StartAttack_Obj);
    f.Add("m_Nbomb_Btn_Obj", &UI_Main::m_Nbomb_Btn_Obj);
    f.Add("m_SupportWeapon_Btn_Obj", &UI_Main::m_SupportWeapon_Btn_Obj);
    f.Add("m_PickUpGold_Btn_Obj", &UI_Main::m_PickUpGold_Btn_Obj);
    f.Add("m_Gold_Obj_1", &UI_Main::m_Gold_Obj_1);
    f.Add("m_GoldNum_Text_1", &UI_Main::m_GoldNum_Text_1);
    f.Add("m_Gold_Obj_2", &UI_Main::m_Gold_Obj_2);
    f.Add("m_GoldNum_Text_2", &UI_Main::m_GoldNum_Text_2);
    f.Add("isStart", &UI_Main::isStart);
}

void UI_Main::Awake() {
    instance = this;
    Bind(m_Setting_Btn_Obj, [this] { OnClick_Setting_Btn(); });
    Bind(m_StartAttack_Obj, [this] { OnClick_StartAttack_Btn(); });
    if (m_LevelTarget_Tra) {
        // The laid-out width replaces any value the field held before.
        if (auto* rect = m_LevelTarget_Tra->Get<platform::UiRect>()) targetLength = rect->Size().x;
    }
    // Left end of the row, measured from its centre: a width of 600 gives x = -300.
    targetStartPos = glm::vec3(-targetLength / 2, 0, 0);
}

void UI_Main::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void UI_Main::OpenPanel() {
    Init();
    UIParent::OpenPanel();
}

void UI_Main::Init() {
    // Keeps FixedUpdate from offering buttons while the level is half built.
    isStart = true;
    MM_GameManager* gm = MM_GameManager::instance;
    if (gm) gm->Init();
    // The three offers start hidden because FixedUpdate only binds a button's action when it finds
    // the button inactive.
    Show(m_Nbomb_Btn_Obj, false);
    Show(m_SupportWeapon_Btn_Obj, false);
    Show(m_PickUpGold_Btn_Obj, false);
    // Comes after the manager's own Init and before the camera step, which needs the commander's
    // position.
    if (gm) gm->OnInit_Player();
    isSteering = false;  // a drag from before belongs to the commander just replaced
    ResetJoystick();
    Show(m_StartAttack_Obj, false);
    if (gm && gm->m_Player_Obj && MM_CameraMove::instance)
        MM_CameraMove::instance->SetMovePos(gm->m_Player_Obj->Position());
    if (gm) gm->gameState = GameState::Playing;
    curValue = 0;  // the share of the base just built, not of the one before it
    // Turns soldiers left into soldiers beaten: 20 in the base with 15 left passes 5 and makes
    // curValue 0.25.
    if (gm && gm->m_Level_Obj) {
        if (MM_LevelManager* level = gm->LevelManager()) OnShowLevelSlider(level->soldierSum, level->soldierSum - level->curNum);
    }
    SetMoveType(0);
    OnShow_Gold();
    // Has to follow the slider call above: it sets curEnemyID for this level and redraws the bar
    // from the curValue just computed.
    OnInit_LevelProgress();
    OnIsOpenRate();
    isStart = false;
}

void UI_Main::OnShow_Gold() {
    if (m_GoldNum_Text_1) m_GoldNum_Text_1->text = UI_Config::OnNumConversions(UserData::GetGold(1), 2);
    if (m_GoldNum_Text_2) m_GoldNum_Text_2->text = UI_Config::OnNumConversions(UserData::GetGold(2), 2);
}

// A base with no soldiers yet (its level object has not started) counts as untouched.
void UI_Main::OnShowLevelSlider(int _sum, int _num) {
    curValue = _sum > 0 ? static_cast<float>(_num) / static_cast<float>(_sum) : 0.0f;
    // Each base is one unit on the bar, so a quarter of the base with index 2 stands at 2.25.
    if (m_Level_Slider) m_Level_Slider->SetValue(curValue + static_cast<float>(curEnemyID));
    // At a full share the current base's marker changes to the taken look at once, without
    // rebuilding the row.
    if (curValue >= 1 && m_LevelTarget_Tra && curEnemyID >= 0 && curEnemyID < m_LevelTarget_Tra->ChildCount()) {
        if (auto* image = m_LevelTarget_Tra->Child(curEnemyID)->Get<platform::UiImage>())
            if (targetSprites.size() > 1) image->sprite = targetSprites[1];
    }
}

void UI_Main::OnShow_StartAttackBtn(bool _isShow) { Show(m_StartAttack_Obj, _isShow); }

void UI_Main::SetMoveType(int _type) {
    moveType = _type;
    MM_GameManager* gm = MM_GameManager::instance;
    // Only the gunship flight hides the commander; types 0 and 2 both show it.
    if (gm && gm->m_Player_Obj) gm->m_Player_Obj->SetActive(_type != 1);
}

void UI_Main::OnInit_LevelProgress() {
    MM_GameManager* gm = MM_GameManager::instance;
    int level = gm ? gm->curLevel : UI_Loading::PlayedLevel();
    // A level number past the table has no record of its own, so the temporary level supplies the
    // base list.
    if (level > static_cast<int>(UI_Config::levelConfig.levels.size())) level = UserData::GetTemporaryLevel();
    const LevelData* data = UI_Config::GetLevelData(level);
    const int n = data ? BaseCount(data->enemyIDs) : 1;
    // The base being fought, clamped as the game manager clamps it when it builds the base.
    curEnemyID = std::clamp(UserData::GetRecentLevelEnemyID(UserData::GetRecentLevel()), 0, n - 1);
    // With a width of 600 and three bases the step is 200. Markers then sit at -100, 100 and 300,
    // each at the end of its base's stretch, where the bar arrives when that base falls.
    targetInterval = targetLength / static_cast<float>(n);

    if (platform::SceneObject* row = m_LevelTarget_Tra.Get(); row && row->ChildCount() > 0) {
        // All markers go off first, so a row left longer by an earlier level shows no extras.
        for (platform::SceneObject* marker : row->Children()) marker->SetActive(false);
        for (int i = 0; i < n; ++i) {
            // The row grows by copying its first marker and never shrinks. As i rises by one, a
            // single copy per pass is enough for Child(i) to exist.
            if (i >= row->ChildCount()) Scene().Instantiate(*row->Child(0), row, false);
            platform::SceneObject* marker = row->Child(i);
            marker->SetActive(true);
            marker->SetLocalPosition(targetStartPos + glm::vec3(targetInterval * static_cast<float>(i + 1), 0, 0));
            if (auto* image = marker->Get<platform::UiImage>()) {
                // Bases before the current one are already taken. The sprite is set on every pass
                // because a reused or copied marker may carry the other look.
                const size_t look = i < curEnemyID ? 1 : 0;
                if (look < targetSprites.size()) image->sprite = targetSprites[look];
            }
        }
    }
    // The campaign level keeps counting past the table, where the played layout is a drawn one.
    if (m_Level_Text) m_Level_Text->text = UI_Config::GetTxt("txt_level") + " " + std::to_string(UserData::GetRecentLevel());
    if (m_Level_Slider) {
        m_Level_Slider->SetMaxValue(static_cast<float>(n));
        m_Level_Slider->SetValue(curValue + static_cast<float>(curEnemyID));
    }
    // The loop above gave the current marker the not-taken look, so a base already at full share
    // needs its taken sprite put back.
    if (curValue >= 1 && m_LevelTarget_Tra && curEnemyID < m_LevelTarget_Tra->ChildCount()) {
        if (auto* image = m_LevelTarget_Tra->Child(curEnemyID)->Get<platform::UiImage>())
            if (targetSprites.size() > 1) image->sprite = targetSprites[1];
    }
}

// Asks for a rating at the first allowed level and then at a fixed interval. With firstRateLevel 3
// and rateLevelInterval 5 it opens at levels 4, 9, 14 and so on.
void UI_Main::OnIsOpenRate() {
    const int L = UserData::GetRecentLevel();
    const int F = StaticData::firstRateLevel;
    const int I = StaticData::rateLevelInterval;
    if (UserData::IsRate() || StaticData::isOpenRate != 1 || !UserData::IsOpenRate(L)) return;
    if (L - 1 < F) return;
    // An interval of 0 leaves only the first request; the test before the modulo also prevents a
    // division by zero.
    if (L == F + 1 || (I != 0 && (L - F - 1) % I == 0)) UIManager::OpenUI(UIID::UI_Rate, UIID::UI_None);
}

void UI_Main::OnClick_Setting_Btn() { UIManager::OpenUI(UIID::UI_Setting, UIID::UI_None); }

void UI_Main::OnClick_StartAttack_Btn() {
    if (MM_StartAttack::instance) MM_StartAttack::instance->isStart = true;
    Show(m_StartAttack_Obj, false);
    if (MM_GameManager::instance) MM_GameManager::instance->OnGoAttack();
    StatisticData::OnStatistic_FirstAttack();
}

// ---------------------------------------------------------------- strikes and pick-up

void UI_Main::FixedUpdate() {
    if (isStart) return;
    OnShow_StrikeBtns();
    OnShow_PickUpGoldBtn();
}

void UI_Main::OnShow_StrikeBtns() {
    // A strike that is not in this base (or is still locked) has no button to offer.
    const MM_Nbomb* nbomb = MM_Nbomb::instance;
    // Once the attack is under way the button is withdrawn, and it is offered again when
    // isGoAttack clears.
    if (!nbomb || !nbomb->isUnlock || nbomb->isGoAttack) {
        Show(m_Nbomb_Btn_Obj, false);
    } else if (m_Nbomb_Btn_Obj && !m_Nbomb_Btn_Obj->ActiveSelf()) {
        if (auto* btn = m_Nbomb_Btn_Obj->Get<UI_BtnShowTime>()) {
            // The free use must not come before the strike itself is ready.
            btn->coolTime = static_cast<float>(nbomb->coolTime);
            // Cool time and action are set while the button is still inactive, so both are in
            // place when it is activated. Doing this only on the change from hidden to shown
            // avoids setting them again on each fixed step.
            btn->SetClickAction(platform::OwnedBy(this, [this] { OnBuy_Nbomb(); }));
        }
        Show(m_Nbomb_Btn_Obj, true);
    }
    const MM_SupportWeapon* gunship = MM_SupportWeapon::instance;
    // Same rule as for the other strike, with the gunship's own cool time and action.
    if (!gunship || !gunship->isUnlock || gunship->isGoAttack) {
        Show(m_SupportWeapon_Btn_Obj, false);
    } else if (m_SupportWeapon_Btn_Obj && !m_SupportWeapon_Btn_Obj->ActiveSelf()) {
        if (auto* btn = m_SupportWeapon_Btn_Obj->Get<UI_BtnShowTime>()) {
            btn->coolTime = static_cast<float>(gunship->coolTime);
            btn->SetClickAction(platform::OwnedBy(this, [this] { OnBuy_SupportWeapon(); }));
        }
        Show(m_SupportWeapon_Btn_Obj, true);
    }
}

void UI_Main::OnShow_PickUpGoldBtn() {
    const MM_GameManager* gm = MM_GameManager::instance;
    // Both gold lists count together: 4 pieces in one and 2 in the other reach the minimum of 6.
    // The active check also hides the offer during the gunship flight, when SetMoveType has
    // switched the commander off.
    const bool shown = gm && gm->m_Player_Obj && gm->m_Player_Obj->ActiveInHierarchy() &&
                       gm->goldPosList_1.size() + gm->goldPosList_2.size() >= static_cast<size_t>(kPickUpGoldMin);
    if (shown && m_PickUpGold_Btn_Obj && !m_PickUpGold_Btn_Obj->ActiveSelf()) {
        if (auto* btn = m_PickUpGold_Btn_Obj->Get<UI_BtnShow>())
            btn->SetClickAction(platform::OwnedBy(this, [this] { OnPickUpGold(); }));
    }
    // Runs on each fixed step, since this call is also what hides the button when the pieces run
    // out.
    Show(m_PickUpGold_Btn_Obj, shown);
}

void UI_Main::OnBuy_Nbomb() {
    if (!MM_Nbomb::instance) return;
    // Added before the start call, so the strike already counts as cooled down when it is told to
    // fire. OnClick_Nbomb_Btn relies on this, as its video path is taken while the strike is still
    // cooling.
    MM_Nbomb::instance->SetAddCoolTime(3600);
    MM_Nbomb::instance->OnStartAttack();
}

void UI_Main::OnBuy_SupportWeapon() {
    if (!MM_SupportWeapon::instance) return;
    // The order matters here too: cool time first, then take-off.
    MM_SupportWeapon::instance->SetAddCoolTime(3600);
    MM_SupportWeapon::instance->OnStart_GoAttack();
}

void UI_Main::OnPickUpGold() {
    if (MM_GameManager::instance) MM_GameManager::instance->OnPickUpAllGold();
}

void UI_Main::OnClick_Nbomb_Btn() {
    MM_Nbomb* nbomb = MM_Nbomb::instance;
    if (!nbomb) return;
    // A ready strike fires at once without extra cool time; a cooling one goes through a video and
    // then OnBuy_Nbomb.
    if (!nbomb->isCooling)
        nbomb->OnStartAttack();
    else
        RequestVideo("Nbomb", platform::OwnedBy(this, [this] { OnBuy_Nbomb(); }));
}

void UI_Main::OnClick_SupportWeapon_Btn() {
    MM_SupportWeapon* gunship = MM_SupportWeapon::instance;
    if (!gunship) return;
    if (!gunship->isCooling)
        gunship->OnStart_GoAttack();
    else
        RequestVideo("SupportWeapon", platform::OwnedBy(this, [this] { OnBuy_SupportWeapon(); }));
}

void UI_Main::OnClick_PickUpGold_Btn() {
    const MM_GameManager* gm = MM_GameManager::instance;
    // The commander is checked when the video is requested; the manager is checked again in
    // OnPickUpGold, because the reward arrives later.
    if (gm && gm->m_Player_Obj) RequestVideo("PickUpGold", platform::OwnedBy(this, [this] { OnPickUpGold(); }));
}

// ---------------------------------------------------------------- joystick

bool UI_Main::CanSteer() const {
    const MM_GameManager* gm = MM_GameManager::instance;
    const MM_Player* player = MM_Player::instance;
    // The joystick steps use MM_Player::instance without a null check of their own and depend on
    // this test for it.
    return gm && gm->gameState == GameState::Playing && player && player->state != SoldierState::Death;
}

void UI_Main::Update() {
    const platform::PlatformInput& input = Ctx().Input();
    // Press comes before hold, so the start position is already set if both are reported in one
    // frame. Release comes last and so has the final word.
    if (input.IsDown()) OnPointerDown(input.ReferenceDownPosition(), input.ObjectUnderPointer());
    if (input.IsHeld()) OnPointerHeld(input.ReferencePosition());
    if (input.IsUp()) OnPointerUp();
}

void UI_Main::OnPointerDown(glm::vec2 screenPos, platform::SceneObject* uiUnderFinger) {
    // Cleared before any early return, so a refused press cannot continue an older drag.
    isSteering = false;
    if (!CanSteer()) return;
    clickObject = uiUnderFinger;
    if (uiUnderFinger) return;  // a press on a button (or any panel element) never steers
    mouseStartPos = mouseEndPos = glm::vec3(screenPos, 0);
    mouseDir = glm::vec3(0.0f);
    mouseDis = 0;
    if (m_MoveUI_Obj) {
        // Shown first: its first activation lays it out from the template and would undo the move.
        m_MoveUI_Obj->SetActive(true);
        m_MoveUI_Obj->SetPosition(mouseStartPos);
    }
    // The knob is a child of the base and would be carried along by its move, so it is placed
    // after it.
    if (m_CurMouseDis_Tra) m_CurMouseDis_Tra->SetPosition(mouseStartPos);
    TurnArrow();
    isSteering = true;
    if (moveType == 1) {
        // The gunship waits for a direction from the first hold step, and the return keeps the
        // commander from being told to walk.
        if (MM_SupportWeapon::instance) MM_SupportWeapon::instance->SetIsMove(false);
        return;
    }
    MM_Player::instance->SetSoldierState(SoldierState::Move, 0);
}

void UI_Main::OnPointerHeld(glm::vec2 screenPos) {
    // Play may stop or the commander may die in mid-drag, so the state is tested again on each
    // hold.
    if (!isSteering || !CanSteer()) return;
    mouseEndPos = glm::vec3(screenPos, 0);
    mouseDir = mouseEndPos - mouseStartPos;
    mouseDis = glm::length(mouseDir);
    glm::vec3 knob = mouseEndPos;
    // Keeps the knob on the rim while the finger goes further. With radius 150, a drag of (300,
    // 400) has length 500, so the knob sits at (90, 120) from the start. mouseDir itself stays
    // unclamped.
    if (mouseDis > mouseRadius) {
        mouseDis = mouseRadius;
        knob = mouseStartPos + UnitOrZero(mouseDir) * mouseRadius;
    }
    if (m_CurMouseDis_Tra) m_CurMouseDis_Tra->SetPosition(knob);
    TurnArrow();
    if (moveType == 1) {
        // The gunship gets a strength from 0 to 1: a drag of 75 with radius 150 gives 0.5. The
        // commander below gets a constant 1 whatever the drag length.
        if (MM_SupportWeapon::instance) MM_SupportWeapon::instance->SetMoveDir(mouseDir, mouseRadius > 0 ? mouseDis / mouseRadius : 0.0f);
        return;
    }
    MM_Player::instance->SetMoveDir(mouseDir, 1);
}

void UI_Main::OnPointerUp() {
    isSteering = false;
    ResetJoystick();  // the look goes back even when play has stopped meanwhile
    // A commander who died during the drag is not put into the idle state.
    if (!CanSteer()) return;
    if (moveType == 1) {
        if (MM_SupportWeapon::instance) MM_SupportWeapon::instance->SetIsMove(false);
        return;
    }
    MM_Player::instance->isMove = false;
    MM_Player::instance->SetSoldierState(SoldierState::Idle, 0);
}

void UI_Main::OnApplicationPause(bool paused) {
    // Acts only on resume: the release may have happened while the application was away, so the
    // drag is ended here as if the finger had lifted.
    if (paused) return;
    isSteering = false;
    ResetJoystick();
    if (moveType == 1) {
        // The finger is gone: the gunship must not fly on with the last stick direction.
        if (MM_SupportWeapon::instance) MM_SupportWeapon::instance->SetIsMove(false);
        return;
    }
    if (!MM_Player::instance) return;
    MM_Player::instance->isMove = false;
    MM_Player::instance->SetSoldierState(SoldierState::Idle, 0);
}

void UI_Main::ResetJoystick() {
    if (m_MoveUI_Obj) {
        m_MoveUI_Obj->SetActive(false);
        // The rest position is local to the parent, whereas a press places the base with
        // SetPosition.
        m_MoveUI_Obj->SetLocalPosition(mouseUIStartPos);
    }
    if (m_CurMouseDis_Tra) m_CurMouseDis_Tra->SetLocalPosition(glm::vec3(0.0f));
    if (m_CurMouseDir_Tra) m_CurMouseDir_Tra->SetLocalEulerAngles(glm::vec3(0.0f));
}

void UI_Main::TurnArrow() {
    if (!m_CurMouseDir_Tra) return;
    const glm::vec3 unit = UnitOrZero(mouseDir);
    // The angle is measured from straight up, so an upward drag leaves the arrow unturned. A drag
    // too short to have a direction also gives 0 instead of passing a zero vector on.
    const float angle = unit == glm::vec3(0.0f) ? 0.0f : UI_Config::GetAngle_360(glm::vec3(0, 1, 0), unit);
    m_CurMouseDir_Tra->SetLocalEulerAngles(glm::vec3(0, 0, angle));
}
