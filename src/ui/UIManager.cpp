/*
 * Keeps one table of templates and one of live panels, both indexed by panel id, and opens, closes
 * and finds panels through them. Awake must run first: it files the templates, adopts the panels
 * already placed under the root, hides them and checks that the needed ones exist. After that each
 * open or lookup goes through findUi, which spawns a panel into its slot if the slot is empty.
 * Opening writes the ids into the panel, then activates it, then lets it open its companion by
 * calling back into OpenUI. Closing hides the panel and makes the id it was opened from the
 * current one.
 */
#include "ui/UIManager.h"

#include <algorithm>

#include "data/UI_Config.h"
#include "platform/core/FieldList.h"
#include "platform/core/Log.h"
#include "platform/core/Platform.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Template.h"
#include "ui/UIParent.h"

namespace {
int Index(UIID id) { return static_cast<int>(id); }
// Does no range check, so callers must keep i between 0 and kUIIDCount - 1.
const std::string& NameOf(int i) { return UIParent::UIIDNames()[static_cast<size_t>(i)]; }

// "Prefabs/UI/UI_Main.json" -> "UI_Main".
std::string StemOf(const std::string& path) {
    // With no slash in the path, find_last_of gives npos, and npos + 1 wraps to 0, so the whole
    // string is kept.
    std::string stem = path.substr(path.find_last_of('/') + 1);
    const size_t dot = stem.find('.');
    return dot == std::string::npos ? stem : stem.substr(0, dot);
}
}  // namespace

void UIManager::DescribeFields(platform::FieldList& f) {
    f.Add("m_UI_Prefabs", &UIManager::m_UI_Prefabs);
    f.Add("Uis", &UIManager::Uis);
    f.AddEnum("curUIID", &UIManager::curUIID, UIParent::UIIDNames());
}

const std::vector<UIID>& UIManager::RequiredPanels() {
    static const std::vector<UIID> ids = {UIID::UI_Main,   UIID::UI_Top,  UIID::UI_Loading, UIID::UI_Result,
                                          UIID::UI_Setting, UIID::UI_CutTo, UIID::UI_Shop,    UIID::UI_GoldShop,
                                          UIID::UI_Rate};
    return ids;
}

// An id outside the table gives an empty path, which also keeps NameOf within its list. The result
// has no extension.
std::string UIManager::PrefabPath(UIID id) {
    const int i = Index(id);
    if (i < 0 || i >= kUIIDCount) return {};
    return "Prefabs/UI/" + NameOf(i);
}

void UIManager::Awake() {
    if (instance && instance != this)
        spdlog::warn("a second UIManager on '{}' replaces the first", Object().Name());
    // The newest instance wins. OnDestroy of the older one then leaves this pointer alone, because
    // it compares before clearing.
    instance = this;
    if (!Object().Parent()) Scene().KeepAcrossLoads(&Object());

    FileEditorPrefabs();
    // Starts at 1 because UI_None has no panel. Slots filled from the editor list are kept, and
    // the rest are looked up by name.
    for (int i = 1; i < kUIIDCount; ++i) {
        if (m_UI_Prefabs[static_cast<size_t>(i)]) continue;
        // A missing template is normal for the reserved ids; the required ones are checked below.
        if (Ctx().Resources().Resolve(PrefabPath(static_cast<UIID>(i))))
            m_UI_Prefabs[static_cast<size_t>(i)] = UI_Config::LoadObj(PrefabPath(static_cast<UIID>(i)));
    }

    // The table gets one slot for each id before the walk, so every index below is valid. Slots
    // with no placed child stay empty until findUi fills them.
    Uis.assign(kUIIDCount, platform::Ref<platform::SceneObject>());
    for (platform::SceneObject* child : Object().Children())
        for (int i = 0; i < kUIIDCount; ++i)
            if (child->Name() == NameOf(i)) Uis[static_cast<size_t>(i)] = child;  // the last one wins
    // Copy first: deactivating a placed panel may run its hooks, which must not disturb the walk.
    const std::vector<platform::SceneObject*> children = Object().Children();
    for (platform::SceneObject* child : children) child->SetActive(false);

    // Runs last because it reads both tables, which are final only at this point.
    CheckRequiredPanels();
}

// Editor entries are filed under the id their template is named after, so a list written in
// any order (or with gaps) ends up indexed by UIID.
void UIManager::FileEditorPrefabs() {
    // A separate list is needed because writing into m_UI_Prefabs during the walk could overwrite
    // entries not yet read. A list holding UI_Shop then UI_Main ends with them in slots 8 and 1.
    // If two templates share a name, the later one stays.
    std::vector<const platform::Template*> byId(kUIIDCount, nullptr);
    for (const platform::Template* t : m_UI_Prefabs) {
        if (!t) continue;
        const std::string stem = StemOf(t->Path());
        const auto& names = UIParent::UIIDNames();
        const auto it = std::find(names.begin(), names.end(), stem);
        // A match at the first name is UI_None, which is refused like an unknown name, so slot 0
        // stays null.
        if (it == names.end() || it == names.begin()) {
            spdlog::warn("UIManager: template {} is not named after a panel id; ignored", t->Path());
            continue;
        }
        byId[static_cast<size_t>(it - names.begin())] = t;
    }
    // The list now has exactly kUIIDCount entries, whatever its length was before, and the loop in
    // Awake indexes it on that basis.
    m_UI_Prefabs = std::move(byId);
}

void UIManager::CheckRequiredPanels() {
    // A copy, since companions are appended and the shared static list must not grow. Duplicates
    // do no harm because each id is only looked up.
    std::vector<UIID> required = RequiredPanels();
    // A companion named by any panel is opened with it, so it is required too.
    for (const platform::Template* t : m_UI_Prefabs) {
        if (!t || !t->Root()) continue;
        if (const UIParent* panel = t->Root()->Get<UIParent>())
            if (panel->m_Top_UIID != UIID::UI_None) required.push_back(panel->m_Top_UIID);
    }
    for (const auto& placed : Uis)
        if (placed)
            if (const UIParent* panel = placed->Get<UIParent>())
                if (panel->m_Top_UIID != UIID::UI_None) required.push_back(panel->m_Top_UIID);

    // Stops at the first id with neither a template nor a placed panel, so one problem is reported
    // at a time. The fixed ids are tested before the companions.
    for (UIID id : required) {
        const size_t i = static_cast<size_t>(Index(id));
        if (m_UI_Prefabs[i] || Uis[i]) continue;
        missingPanelError = PrefabPath(id) + ".json: panel template missing (the game opens " + NameOf(Index(id)) +
                            " and no panel of that name is placed under the panel root)";
        spdlog::error("start-up stopped: {}", missingPanelError);
        if (!UI_Config::instance)
            spdlog::warn("UIManager is created before UI_Config: its start-up error may be cleared");
        // An earlier load error is kept, so the first cause is the one reported.
        if (UI_Config::loadError.empty()) UI_Config::loadError = missingPanelError;
        return;
    }
}

void UIManager::Start() { StartRoutine(StartEnterPanel()); }

platform::Routine UIManager::StartEnterPanel() {
    // SetCurUIID ignores UI_Loading, so the current panel id is unchanged while the loading panel
    // shows.
    OpenUI(UIID::UI_Loading, UIID::UI_None);
    co_await platform::WaitUntil([] { return UI_Config::IsLoadedDone(); });
}

void UIManager::OnDestroy() {
    // Clears the pointer only if it is still this object, so destroying a replaced manager does
    // not disconnect its successor.
    if (instance == this) instance = nullptr;
}

platform::SceneObject* UIManager::findUi(UIID id) {
    const int i = Index(id);
    if (i < 0 || i >= static_cast<int>(Uis.size())) return nullptr;
    // A reference to the slot itself, so the panel spawned below is stored in the table and the
    // next call returns the same object.
    platform::Ref<platform::SceneObject>& slot = Uis[static_cast<size_t>(i)];
    if (!slot && i < static_cast<int>(m_UI_Prefabs.size()) && m_UI_Prefabs[static_cast<size_t>(i)])
        // Spawned hidden: finding a panel must not show it; OpenUI activates it.
        slot = Scene().Instantiate(*m_UI_Prefabs[static_cast<size_t>(i)]->Root(), &Object(), false, true);
    return slot.Get();
}

platform::SceneObject* UIManager::GetUi(UIID id) { return instance ? instance->findUi(id) : nullptr; }

bool UIManager::HasPanel(UIID id) {
    if (!instance) return false;
    const size_t i = static_cast<size_t>(Index(id));
    if (Index(id) < 0 || i >= instance->Uis.size()) return false;
    return instance->Uis[i] || (i < instance->m_UI_Prefabs.size() && instance->m_UI_Prefabs[i]);
}

platform::SceneObject* UIManager::OpenUI(UIID id, UIID fromid) {
    if (!instance) return nullptr;
    platform::SceneObject* obj = instance->findUi(id);
    if (!obj) return nullptr;
    // Set before OpenPanel runs, since that call may open a companion, which passes through here
    // again with its own id.
    SetCurUIID(id);
    UIParent* panel = obj->Get<UIParent>();
    if (panel) {
        // Both ids are written before activation, so hooks that run on activation can already read
        // them.
        panel->SetUiId(id);
        panel->SetFromUiId(fromid);
    }
    // Moves the panel to the last place among its siblings: with 5 children it gets index 4. A
    // companion opened afterwards by OpenPanel is placed after it in turn.
    obj->SetSiblingIndex(obj->Parent() ? obj->Parent()->ChildCount() - 1 : 0);
    obj->SetActive(true);
    if (panel) panel->OpenPanel();
    return obj;
}

void UIManager::CloseUI(platform::SceneObject* obj, bool isAnim) {
    if (!obj) return;
    UIParent* panel = obj->Get<UIParent>();
    if (!panel) {
        spdlog::warn("关闭的界面的名称:{}", obj->Name());
        return;
    }
    // With isAnim the panel stays visible for another half second, but the current id below
    // changes at once.
    panel->ClosePanel(isAnim);
    // Only the id is restored; the earlier panel is not opened again. Closing a panel opened from
    // UI_Pause makes UI_Pause current, and one opened from UI_None gives UI_Main.
    SetCurUIID(panel->GetFromUiId() != UIID::UI_None ? panel->GetFromUiId() : UIID::UI_Main);
}

void UIManager::CloseUIByID(UIID id) {
    if (platform::SceneObject* obj = GetUi(id)) CloseUI(obj, false);
}

void UIManager::CloseAllUI() {
    if (!instance) return;
    // Reads the slots directly instead of calling GetUi, so no panel is spawned just to be closed.
    for (size_t i = 0; i < instance->Uis.size(); ++i)
        if (platform::SceneObject* obj = instance->Uis[i].Get()) CloseUI(obj, false);
}

void UIManager::SetCurUIID(UIID id) {
    // The loading panel never counts as the current one, so a panel id recorded before it opened
    // survives.
    if (!instance || id == UIID::UI_Loading) return;
    instance->curUIID = id;
}
