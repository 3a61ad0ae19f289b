/*
 * Keeps one banner and a small pool of rewarded ads loaded, and pays a callback for each rewarded
 * video that was both earned and closed. Start initializes the ads service, whose callback OnStart
 * requests the first loads; from then on the load results arm countdowns that FixedUpdate runs
 * down before asking again. Slot 0 of `reward_List` is the ad to show next, and `rewardNum` counts
 * loaded ads and picks the slot for the next load. A shown ad also gets an entry in `shown`, found
 * by ad id, so its events can be matched after its slot is freed.
 */
#include "services/GameAdvert.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "data/UI_Config.h"
#include "data/UserData.h"
#include "platform/core/FieldList.h"
#include "platform/core/OwnedBy.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"
#include "services/StatisticData.h"

using platform::AdId;

// The strings are the names the fields are known by, odd spellings such as "rewardLoodNum"
// included, so renaming a member need not change them. The ad unit ids, the callback and the ad
// objects are not listed.
void GameAdvert::DescribeFields(platform::FieldList& f) {
    f.Add("rewardSum", &GameAdvert::rewardSum);
    f.Add("rewardNum", &GameAdvert::rewardNum);
    f.Add("rewardLoodNum", &GameAdvert::rewardLoodNum);
    f.Add("rewardLoadTime", &GameAdvert::rewardLoadTime);
    f.Add("isRewardLoading", &GameAdvert::isRewardLoading);
    f.Add("awardName", &GameAdvert::awardName);
    f.Add("isRewardShow", &GameAdvert::isRewardShow);
    f.Add("isRewardClose", &GameAdvert::isRewardClose);
    f.Add("bannerLoodNum", &GameAdvert::bannerLoodNum);
    f.Add("bannerLoadTime", &GameAdvert::bannerLoadTime);
    f.Add("isBannerLoading", &GameAdvert::isBannerLoading);
}

void GameAdvert::Awake() { instance = this; }

void GameAdvert::OnDestroy() {
    // A later object may have taken over `instance` in its Awake, so it is cleared only when it
    // still points here.
    if (instance == this) instance = nullptr;
    if (bannerView) bannerView->Destroy();
    for (auto& ad : reward_List)
        if (ad) ad->Destroy();
    for (ShownVideo& video : shown)
        if (video.ad) video.ad->Destroy();
    shown.clear();
}

void GameAdvert::Start() {
    isRewardClose = isRewardShow = false;
    // With a pool size of 0, OnLoad_Reward would return at its first test every time and no load
    // would follow the first one.
    rewardSum = std::max(rewardSum, 1);
    const platform::AdsSettings& settings = Ctx().AdSettings();
    // Both ids must be settled before Initialize, because its callback creates the ads with them.
    if (advert_And_1.empty()) advert_And_1 = settings.bannerUnitId;
    if (advert_And_3.empty()) advert_And_3 = settings.rewardedUnitId;
    Ctx().Ads().Initialize(platform::OwnedBy(this, [this] { OnStart(); }));
}

float GameAdvert::BackOffSeconds(int failures) {
    // ldexp(1, n) is 2^n: 0 failures give 1 s, 1 gives 2 s, 3 give 8 s, and 6 or more stay at 64
    // s.
    return std::ldexp(1.0f, std::clamp(failures, 0, kMaxBackOffExponent));
}

void GameAdvert::OnStart() {
    RequestBanner();
    // The pool is emptied and the count zeroed before AddReward_List, so the first ad lands in
    // slot 0.
    reward_List.clear();
    rewardNum = 0;
    rewardLoodNum = 0;
    isRewardLoading = false;
    // Not counted down yet, since isRewardLoading is false; OnLoad_Reward sets the real wait
    // before it arms the countdown.
    rewardLoadTime = 10.0f;
    AddReward_List();
}

// ---------------------------------------------------------------- banner

void GameAdvert::RequestBanner() {
    // An existing banner is only shown again; a new one is built on the first request and after a
    // failure has reset the pointer.
    if (bannerView) {
        bannerView->Show();
        return;
    }
    platform::BannerAdEvents events;
    events.owner = this;
    events.onLoaded = [this] { bannerLoodNum = 0; };
    events.onFailedToLoad = [this](const std::string&) { OnBannerFailedToLoad(); };
    events.onOpening = [] { UI_Config::IsPauseSound_True(); };
    events.onClosed = [] { UI_Config::IsPauseSound_False(); };
    bannerView = Ctx().Ads().CreateBanner(advert_And_1, platform::BannerSize::AdaptiveFullWidth,
                                          platform::BannerPosition::Bottom, std::move(events));
    bannerView->LoadDefault();
}

void GameAdvert::OnBannerFailedToLoad() {
    if (bannerView) bannerView->Destroy();
    // Without the reset, the retry in RequestBanner would just call Show on the destroyed banner
    // and never load a new one.
    bannerView.reset();
    // Counted before the wait is computed, so the first failure waits 2 s and the second 4 s.
    ++bannerLoodNum;
    bannerLoadTime = BackOffSeconds(bannerLoodNum);
    isBannerLoading = true;
}

// ---------------------------------------------------------------- rewarded pool

void GameAdvert::AddReward_List() {
    // The handlers need the ad's id, which exists only once the ad does.
    auto idBox = std::make_shared<AdId>(0);
    // The handlers that need an id share `idBox` and read it when they run, not when they are
    // built, so filling it after CreateRewarded is early enough.
    platform::RewardedAdEvents events;
    events.owner = this;
    events.onLoaded = [this] { OnRewardLoaded(); };
    events.onFailedToLoad = [this](const std::string&) { OnRewardFailedToLoad(); };
    events.onOpening = [this, idBox] { OnRewardOpening(*idBox); };
    events.onClosed = [this, idBox] { OnRewardClosed(*idBox); };
    events.onFailedToShow = [this, idBox](const std::string&) { OnRewardFailedToShow(*idBox); };
    events.onEarnedReward = [this, idBox](const platform::AdReward&) { OnRewardEarned(*idBox); };
    std::shared_ptr<platform::RewardedAd> ad = Ctx().Ads().CreateRewarded(advert_And_3, std::move(events));
    *idBox = ad->Id();
    // Loading starts only once the id is in the box, so the events that follow can be matched to
    // this ad.
    ad->LoadDefault();
    // The loaded ads fill the slots below rewardNum. With one loaded, the next goes to slot 1; if
    // that load fails, rewardNum stays 1 and the retry replaces the failed ad in the same slot.
    const size_t slot = static_cast<size_t>(std::max(rewardNum, 0));
    if (slot < reward_List.size()) reward_List[slot] = ad;
    else reward_List.push_back(ad);
    // This flag means that a countdown to a load is running, not that a load is in progress.
    isRewardLoading = false;
}

void GameAdvert::OnRewardLoaded() {
    // Capped at rewardSum, so the count never exceeds the pool size.
    rewardNum = std::min(rewardNum + 1, rewardSum);
    rewardLoodNum = 0;
    OnLoad_Reward();
}

void GameAdvert::OnRewardFailedToLoad() {
    ++rewardLoodNum;
    OnLoad_Reward();
}

// Plans the next load after a result or a freed slot. With two loaded ads, closing the first drops
// rewardNum to 1, the shift copies slot 1 into slot 0, and the next load overwrites the leftover
// copy in slot 1.
void GameAdvert::OnLoad_Reward() {
    if (rewardNum >= rewardSum) return;
    // The next one to show moves up front; the last slot is replaced by the next load.
    if (reward_List.size() > 1 && !reward_List[0])
        for (size_t i = 0; i + 1 < reward_List.size(); ++i) reward_List[i] = reward_List[i + 1];
    // A countdown already running keeps its remaining time; a further event must not restart it.
    if (isRewardLoading) return;
    rewardLoadTime = BackOffSeconds(rewardLoodNum);
    isRewardLoading = true;
}

void GameAdvert::FixedUpdate() {
    const float step = Scene().GetClock().FixedDeltaTime();
    if (isRewardLoading) {
        rewardLoadTime -= step;
        if (rewardLoadTime <= 0) AddReward_List();
    }
    if (isBannerLoading) {
        bannerLoadTime -= step;
        if (bannerLoadTime <= 0) {
            // Cleared before the request, so a failure reported from inside RequestBanner can arm
            // the next wait without being overwritten here.
            isBannerLoading = false;
            RequestBanner();
        }
    }
}

bool GameAdvert::IsLookAD() const { return !reward_List.empty() && reward_List[0] && reward_List[0]->IsLoaded(); }

// ---------------------------------------------------------------- showing

void GameAdvert::ShowRequestRewardBasedVideo(const std::string& name, std::function<void()> _action) {
    if (!IsLookAD()) {
        // Makes a running countdown expire on the next FixedUpdate; with no countdown running it
        // starts nothing.
        rewardLoadTime = 0;
        return;
    }
    std::shared_ptr<platform::RewardedAd> ad = reward_List[0];
    StatisticData::OnStatistic_RewardAd_Show(name);
    // These flags, `action` and `awardName` describe the latest request only; the payment uses the
    // copy kept in the `shown` entry.
    isRewardClose = isRewardShow = false;
    action = _action;
    awardName = name;
    // Videos shown before and never paid are done with: a late reward of theirs pays nothing.
    for (ShownVideo& old : shown)
        if (old.ad) old.ad->Destroy();
    shown.clear();
    ShownVideo video;
    video.id = ad->Id();
    video.ad = ad;
    video.placement = name;
    video.action = std::move(_action);
    shown.push_back(std::move(video));
    // The entry and currentVideo are set before Show, so events raised during the call already
    // find their video.
    currentVideo = ad->Id();
    ad->Show();
}

// The pointer goes into the `shown` vector and is invalid once an entry is added or erased, so
// look it up again after such a change.
GameAdvert::ShownVideo* GameAdvert::FindShown(AdId id) {
    for (ShownVideo& video : shown)
        if (video.id == id) return &video;
    return nullptr;
}

void GameAdvert::ForgetShown(AdId id) {
    auto it = std::find_if(shown.begin(), shown.end(), [id](const ShownVideo& v) { return v.id == id; });
    if (it == shown.end()) return;
    // The ad is moved out first, so its entry is already gone when Destroy runs.
    std::shared_ptr<platform::RewardedAd> ad = std::move(it->ad);
    shown.erase(it);
    if (ad) ad->Destroy();
}

// The shown video leaves its slot; the ad itself lives on in `shown` until it has paid.
void GameAdvert::ReleaseSlotZero() {
    if (!reward_List.empty()) reward_List[0].reset();
    // Must run before OnLoad_Reward: a full pool has to fall below rewardSum, or no replacement is
    // planned.
    rewardNum = std::max(rewardNum - 1, 0);
}

void GameAdvert::OnRewardOpening(AdId id) {
    if (IsCurrentVideo(id)) UI_Config::IsPauseSound_True();
}

void GameAdvert::OnRewardEarned(AdId id) {
    ShownVideo* video = FindShown(id);
    // A repeated reward event for the same video is ignored, so it pays once.
    if (!video || video->earned) return;
    video->earned = true;
    if (IsCurrentVideo(id)) {
        UI_Config::IsPauseSound_False();
        isRewardShow = true;
    }
    // Earned and closed may come in either order. Each handler sets its own flag and calls
    // OnGetAward, and whichever comes second starts the grant.
    OnGetAward(id);
}

void GameAdvert::OnRewardClosed(AdId id) {
    ShownVideo* video = FindShown(id);
    if (!video || video->closed) return;  // a second close must not free a second slot
    video->closed = true;
    if (IsCurrentVideo(id)) {
        UI_Config::IsPauseSound_False();
        isRewardClose = true;
        // The entry stays in `shown` when nothing was earned yet, so a reward can still arrive
        // until the next video is shown.
        currentVideo = 0;
    }
    // Slot 0 is freed only if it still holds this very ad; otherwise a loaded ad waiting there
    // would be lost.
    if (!reward_List.empty() && reward_List[0] == video->ad) ReleaseSlotZero();
    OnLoad_Reward();
    OnGetAward(id);
}

void GameAdvert::OnRewardFailedToShow(AdId id) {
    ShownVideo* video = FindShown(id);
    // The ad is matched by slot as well as by entry, so a failing ad still leaves the pool when it
    // has no entry in `shown`.
    const bool inSlotZero = !reward_List.empty() && reward_List[0] && reward_List[0]->Id() == id;
    if (!video && !inSlotZero) return;
    StatisticData::OnStatistic_RewardAd_FailShow(video ? video->placement : awardName);
    if (IsCurrentVideo(id)) {
        UI_Config::IsPauseSound_False();
        currentVideo = 0;
    }
    if (inSlotZero) {
        reward_List[0]->Destroy();
        ReleaseSlotZero();
    }
    ForgetShown(id);
    // Counts like a failed load, so the replacement waits longer: from 0 failures, 2 s instead of
    // 1 s.
    ++rewardLoodNum;
    OnLoad_Reward();
}

void GameAdvert::OnGetAward(AdId id) {
    ShownVideo* video = FindShown(id);
    if (!video || !video->earned || !video->closed) return;
    // The placement and the callback are this video's, taken now: a request made while the
    // grant waits cannot redirect it.
    std::string placement = video->placement;
    std::function<void()> grant = std::move(video->action);
    ForgetShown(id);
    // Raised in the same call that completes the video, so IsShowing stays true through the grant
    // delay although currentVideo is already 0.
    ++pendingGrants;
    StartRoutine(IOnGetAward(std::move(placement), std::move(grant)));
}

// The parameters are taken by value because the routine outlives the locals of OnGetAward, and
// references to them would dangle after the wait.
platform::Routine GameAdvert::IOnGetAward(std::string placement, std::function<void()> grant) {
    // Real seconds: the grant must not hang on a game that is still slowed or paused.
    co_await platform::WaitRealSeconds(kGrantDelay);
    // Lowered before the callback, so a callback that asks IsShowing no longer counts this grant.
    --pendingGrants;
    UserData::AddDayLookADSum(placement);
    StatisticData::OnStatistic_RewardAd_PlayComplete(placement);
    if (grant) grant();
}
