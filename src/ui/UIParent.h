#pragma once
#include <map>
#include <vector>
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Routine.h"
#include "ui/UIID.h"

namespace platform {
class FieldList;
class SceneObject;
}  // namespace platform

// The base of every panel. The panel manager writes the panel's own id and the id to return
// to on every open; panels are opened and closed only through UIManager.
class UIParent : public platform::Behaviour {
public:
    UIID m_Top_UIID = UIID::UI_None;  // companion opened with this panel; UI_None = none
    UIID siruiid = UIID::UI_None;
    UIID fromuiid = UIID::UI_None;    // UI_None: closing returns to the main HUD

    // Every derived panel calls this first from its own DescribeFields.
    static void DescribeFields(platform::FieldList& f);
    // "UI_None", "UI_Main", ... in value order, for files and the dump.
    static const std::vector<std::string>& UIIDNames();

    virtual void UpdateUi() {}
    virtual void ResetUiData() {}
    // Opens the companion panel, if any. Overrides do their own work first, then call this.
    virtual void OpenPanel();
    // Hides the panel, at once or after 0.5 s; nothing when it is not showing.
    virtual void ClosePanel(bool isAnim);
    virtual void OnHubDataLoaded(int code, const std::map<std::string, std::string>& datax, int act) {
        (void)code;
        (void)datax;
        (void)act;
    }

    void SetUiId(UIID id) { siruiid = id; }
    UIID GetUiId() const { return siruiid; }
    void SetFromUiId(UIID id) { fromuiid = id; }
    UIID GetFromUiId() const { return fromuiid; }
    // The first direct child with exactly this name, or nullptr.
    platform::SceneObject* FindObj(const std::string& name) const;

protected:
    platform::Routine IClosePanel(bool isAnim);
};
