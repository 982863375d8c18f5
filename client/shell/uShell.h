#pragma once
// What an area of the main window may ask of the window: the program-wide state,
// the header, its page and the few window-wide actions. Areas never see the
// window itself; the window implements this and hands it to each area.
#include <QString>

class QWidget;
class THeader;
struct TProgramState;

// The pages of the main window, those of Enter Information included.
enum class TPage {
    Demographics,
    Preferences,
    Flowsheet,
    EnterInformation,
    Exit,
    Utilities,
    OutsideLab,
    NewEntry,
    Complications,
    Hidden,
};

class IShell {
public:
    virtual ~IShell() = default;

    virtual TProgramState& State() = 0;
    virtual THeader& Header() = 0;
    // The page's container; an area places its controls in the page's layout.
    virtual QWidget* Page(TPage page) const = 0;
    // Makes the page current, on the main page control or on Enter Information's.
    virtual void ShowPage(TPage page) = 0;
    // The page of Enter Information now current.
    virtual TPage CurrentInfoPage() const = 0;
    // View > Enter Information, as its own menu item does (before a page is chosen there).
    virtual void ShowEnterInformation() = 0;
    // The window, as the owner of an area's dialogs.
    virtual QWidget* Window() = 0;

    // Start-up progress: below 70 until the record is loaded, 99 once start-up is done.
    virtual int CreateProgress() const = 0;
    // Ends the program from a start-up step: no further step runs, the window never shows.
    virtual void EndProgram() = 0;
    virtual bool ProgramEnded() const = 0;
    // Ends a running program at once, without the close steps (no unlock, no note question):
    // for the filings that end the record's lock themselves.
    virtual void TerminateWithoutClose() = 0;
    // Closes the window the normal way; the close steps run.
    virtual void CloseWindow() = 0;
    virtual void ReturnToNormalStyle() = 0;
    // Enables or disables a group and every control in it.
    virtual void EnableChildControls(QWidget* control, bool enable) = 0;
    // The Demographics items that the new-patient instructions cover, shown or hidden.
    virtual void ToggleDemVisible() = 0;
};
