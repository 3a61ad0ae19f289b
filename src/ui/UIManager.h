#pragma once
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Routine.h"
#include "ui/UIID.h"

namespace platform {
class FieldList;
class SceneObject;
class Template;
}  // namespace platform

class UIParent;

// The panel root's behaviour: the table of panels by UIID, spawning each from its template
// ("Prefabs/UI/" + the id's name) the first time it is needed, opening and closing them, and
// the current panel id. All operations are static and act on the single instance; with no
// instance they do nothing and find nothing.
//
// Panels placed as direct children of the root, named after their id, take precedence over
// templates. A panel the game opens that has neither stops start-up with one line naming the
// template file (reported through UI_Config::loadError, so the panel root must come after
// UI_Config in the start scene).
class UIManager : public platform::Behaviour {
public:
    static inline UIManager* instance = nullptr;
    static UIManager* Instance() { return instance; }

    // Editor entries may be indexed by id (nulls for gaps) or just list templates: each is
    // filed under the id its template is named after. Empty slots are loaded by name.
    std::vector<const platform::Template*> m_UI_Prefabs;
    std::vector<platform::Ref<platform::SceneObject>> Uis;  // live panel of each id
    UIID curUIID = UIID::UI_Main;

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;
    void Start() override;  // StartEnterPanel
    void OnDestroy() override;

    // Opens (or reopens) a panel frontmost; returns its object, or nullptr when the id has no panel.
    static platform::SceneObject* OpenUI(UIID id, UIID fromid);
    static void CloseUI(platform::SceneObject* obj, bool isAnim);
    static void CloseUIByID(UIID id);
    static void CloseAllUI();
    // The panel's object, spawned from its template if needed; nullptr when it has none.
    static platform::SceneObject* GetUi(UIID id);
    // Whether the id has a placed panel or a template, without spawning it.
    static bool HasPanel(UIID id);
    static void SetCurUIID(UIID id);
    static UIID GetCurUIID() { return instance ? instance->curUIID : UIID::UI_Main; }
    // Kept for callers that announce a result; the panels themselves show it.
    static void ShowWin() {}
    static void ShowFail() {}

    // The panel behaviour on an open-able panel object, or nullptr.
    template <class T>
    static T* GetPanel(UIID id) {
        platform::SceneObject* obj = GetUi(id);
        return obj ? obj->template Get<T>() : nullptr;
    }

    // The resource path of an id's template: "Prefabs/UI/UI_Main".
    static std::string PrefabPath(UIID id);
    // The panels some code path opens; each must have a template or a placed panel.
    static const std::vector<UIID>& RequiredPanels();
    // The start-up problem found at creation, one line; empty when every panel is there.
    const std::string& MissingPanelError() const { return missingPanelError; }

private:
    platform::SceneObject* findUi(UIID id);
    void FileEditorPrefabs();
    void CheckRequiredPanels();
    platform::Routine StartEnterPanel();

    std::string missingPanelError;
};
