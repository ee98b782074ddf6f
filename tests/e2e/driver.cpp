// twdriver: a small Windows console program that the end-to-end suite runs under
// Wine to drive the real programs and to read what the system reports. Each
// command prints plain "key value" lines and exits 0 on success.
//
// Every command is a row of the table below (its handler lives in the driver_*
// file driver.h names); the rows also make the usage: `twdriver help`.
#include "tests/e2e/driver.h"

namespace {

using namespace driver;

// The words that the arguments texts below use, explained once for the whole usage. PrintUsage
// prints this after the "usage:" line and before the rows, through "%s", so a percent sign in it
// would come out as it stands. The adjacent literals join into one string, and each line needs its
// own newline. The last one matters too: a section heading starts with a newline of its own, and
// the two together leave one blank line. The sentence about numbers matches Args::Number, which
// reads "0x205" as 517 and "010" as ten.
const char kPreamble[] =
    "WINDOW is panel (the control panel's main window), page:ID (its page with\n"
    "template ID), or the title of any other top-level window (a dialog, a message\n"
    "box, the tray monitor's window). CONTROL and ID are control or command ids;\n"
    "MS a time in milliseconds; numbers are decimal or 0x-hexadecimal.\n";

const std::vector<Command> kCommands = {
    {"Windows and controls", "", "", nullptr},
    {"wait-window", "WINDOW [MS]", "wait until the window is there (a page: until it is in front)", WaitWindowCommand},
    {"wait-gone", "WINDOW [MS]", "wait until it is gone: \"gone_after_ms\"", WaitGoneCommand},
    {"close", "WINDOW", "ask it to close and wait until it is gone", CloseCommand},
    {"end", "WINDOW [MS]", "close every such window; end the process of one still there after MS", EndCommand},
    {"windows", "WINDOW", "how many top-level windows fit: \"windows N\"", WindowsCommand},
    {"children", "WINDOW", "\"window X Y W H VISIBLE ENABLED\", then a \"child ID VISIBLE CLASS X Y W H enabled= "
                           "checked= pos= min= max= text=\" line per control", ChildrenCommand},
    {"state", "WINDOW CONTROL", "class, text [in brackets], checked, enabled, visible, pos, min, max, rect, centre",
     StateCommand},
    {"wait-text", "WINDOW CONTROL PART [MS]", "wait until the control's text contains PART", WaitTextCommand},
    {"texts", "WINDOW CONTROL MS",
     "watch the control's text for MS: \"text AFTER_MS TEXT\" (UTF-8) at the start and at each change", TextsCommand},
    {"list", "WINDOW CONTROL", "the lines of a list box: \"count N\", \"item TEXT\"...", ListCommand},
    {"click", "WINDOW CONTROL [--wait]", "click a button (--wait: until the window has handled it)", ClickCommand},
    {"command", "WINDOW ID [--wait]", "the command a control or menu item sends its window", CommandCommand},
    {"syscommand", "WINDOW CODE", "a system-menu command", SysCommandCommand},
    {"key", "WINDOW KEY [CONTROL] [--wait]", "press and release a virtual key on a control or the focused one",
     KeyCommand},
    {"slide", "WINDOW CONTROL POSITION", "move a slider as a drag would end", SlideCommand},
    {"focus", "WINDOW", "the active window's title and the focused control of the window's thread", FocusCommand},
    {"tooltip", "WINDOW", "the visible tooltip of the window's process: \"tip TEXT\", \"width N\"", TooltipCommand},
    {"balloon", "MS [PART]", "wait for a notification balloon containing PART: \"balloon TEXT\"", BalloonCommand},
    {"fits", "WINDOW FACE HEIGHT CONTROL...", "whether the controls' texts fit them in that font", FitsCommand},
    {"shows", "WINDOW CONTROL EXE BITMAP", "which frame of EXE's bitmap strip the control shows on screen",
     ShowsCommand},
    {"box", "WINDOW [MS] [NOT_PID]", "wait for a visible one: its pid, program, texts and buttons", BoxCommand},
    {"answer", "WINDOW ID [MS]", "wait for a visible one, answer it with button ID, wait until it is gone",
     AnswerCommand},
    {"file-dialog", "WINDOW PATH|- [MS]", "read the system's file dialog, then enter PATH (or cancel)",
     FileDialogCommand},
    {"process", "WINDOW", "the process behind it: pid, image, elevated, current_directory", ProcessCommand},
    {"menu-window", "[MS]", "where the open pop-up menu is", MenuWindowCommand},
    {"menu-close", "WINDOW", "end the pop-up menu the window tracks", MenuCloseCommand},

    {"The control panel", "", "", nullptr},
    {"panel-open", "[MS]", "wait for the main window, accepting the service notice: notice, size, page in front",
     PanelOpenCommand},
    {"page-switch", "PAGE MS PROGRAM [ARGS...]", "start PROGRAM and time how long page PAGE takes to come forward",
     PageSwitchCommand},
    {"status-figures", "", "what the memory status page shows, and what the system reports", StatusFiguresCommand},
    {"panel-settings", "", "the settings as the control panel's settings object reads them", PanelSettingsCommand},
    {"set-mode", "N", "as the control panel: store Settings = N and print the result", SetModeCommand},

    {"The tray monitor and the shell", "", "", nullptr},
    {"tray-entry", "WINDOW", "whether the window has its notification-area entry (id 1)", TrayEntryCommand},
    {"tray-wait-entry", "WINDOW 0|1 [MS]", "wait until the entry is gone or there", TrayWaitEntryCommand},
    {"tray-notify", "WINDOW MOUSE", "the shell's callback with a mouse message (0x205, 0x201)", TrayNotifyCommand},
    {"tray-forget", "WINDOW", "delete the window's entry, as a restarted shell would; whether it is gone", TrayForgetCommand},
    {"taskbar-created", "", "broadcast \"TaskbarCreated\"", TaskbarCreatedCommand},
    {"refusing-shell", "MS", "a shell tray window in front that refuses every entry for MS", RefusingShellCommand},
    {"tray-icons", "TWTRAY ARTDIR|- ITEM...", "the monitor's pictures (ITEM: V/T or busy), pixel by pixel",
     TrayIconsCommand},
    {"gauge-cache", "TWTRAY [T=TOTAL] V...", "the monitor's gauge cache fed V MB of TOTAL: what it drew and showed",
     GaugeCacheCommand},

    {"Leaks", "", "", nullptr},
    {"gdi-redraws", "TWTRAY N", "N gauge redraws through the cache; GDI objects before and after", GdiRedrawsCommand},
    {"leaks-tray", "WINDOW WARM N", "the running monitor's GDI objects and handles around N timer ticks",
     LeaksTrayCommand},
    {"leaks-panel", "PAGE_WINDOW WARM N",
     "the same for the control panel: N page ticks and repaints, with page switches and display changes",
     LeaksPanelCommand},

    {"The memory engine", "", "", nullptr},
    {"snapshot", "", "CMemStatus next to GlobalMemoryStatusEx", SnapshotCommand},
    {"cache", "", "CSystemCache's answers next to the native calls' own", CacheCommand},
    {"guard", "", "fault inside the guard and carry on", GuardCommand},
    {"squeeze", "MB [--wait-go]", "run one squeeze and watch it", SqueezeCommand},
    {"signal-go", "", "release the squeezes waiting with --wait-go, and a held squeeze mutex", SignalGoCommand},
    {"hold-squeeze", "[MS]", "hold the squeeze mutex as a squeeze's worker does, until signal-go or MS",
     HoldSqueezeCommand},
    {"squeeze-to-end", "MB", "run one squeeze to its end: peak and left-over commit, the mutex after",
     SqueezeToEndCommand},
    {"squeeze-storm", "N MB", "N squeeze requests after the go signal: when this process held memory",
     SqueezeStormCommand},
    {"squeeze-wait", "0|1 [MS]", "wait until no squeeze runs in the session, or one does", SqueezeWaitCommand},
    {"mutex", "squeeze|tray|service", "whether that mutex exists (the squeeze mutex is only opened)", MutexCommand},

    {"The service", "", "", nullptr},
    {"service-control", "CODE", "send a control to the service (a stop is timed)", ServiceControlCommand},
    {"service-control-repeat", "CODE N", "send it N times: how many were accepted", ServiceControlRepeatCommand},
    {"service-wait", "STATE [MS]", "wait until the service reaches a state (1 stopped, 4 running)",
     ServiceWaitCommand},
    {"service-register", "PATH", "register the service with another program's path", ServiceRegisterCommand},
    {"service-start-then-stop", "MS", "start, wait until running and MS more, time a stop",
     ServiceStartThenStopCommand},
    {"service-cycles", "N", "start and stop the service N times, timing each stop", ServiceCyclesCommand},

    {"The system and programs", "", "", nullptr},
    {"memory", "", "what GlobalMemoryStatus and GlobalMemoryStatusEx report", MemoryCommand},
    {"settings", "panel|service", "construct that program's settings object on the real registry", SettingsCommand},
    {"rights", "", "the administrative-rights test of this process", RightsCommand},
    {"limited", "COMMAND...", "run twdriver COMMAND... through the linked limited token", LimitedCommand},
    {"start", "PROGRAM [ARGS...]", "start a program with this process's token, not waiting: \"pid N\"",
     StartCommand},
    {"start-as", "ARGV0 PROGRAM [ARGS...]", "the same, with ARGV0 first on its command line", StartAsCommand},
    {"terminate", "PID", "end a process at once and wait until it is gone", TerminateCommand},
    {"process-alive", "PID", "whether the process still runs: \"alive 0|1\", \"image PATH\"", ProcessAliveCommand},
    {"version", "FILE", "the FileVersion text of FILE's version resource", VersionCommand},
    {"manifest", "FILE", "the execution level asked for by FILE's embedded manifest", ManifestCommand},
    {"string", "FILE ID", "string ID of FILE's resources", StringCommand},
    {"event-message", "FILE ID [INSERTS...]", "message ID of FILE's message table with the insertion strings, as "
                                              "the event log shows a report: \"line TEXT\" each",
     EventMessageCommand},
    {"registered-message", "NAME", "the number NAME is registered as", RegisteredMessageCommand},
    {"library-search", "FOLDER LIBRARY", "whether a bare name loads from the current directory, before and after "
                                         "the programs' start-up switch", LibrarySearchCommand},
};

}  // namespace

// The wide entry point hands over window titles and paths as UTF-16, with no code-page conversion
// on the way to the handlers. For "twdriver end panel 5000", Run finds the row "end", sees that it
// takes one or two arguments, and calls EndCommand with "panel" and "5000". Its result is the exit
// code: 0 for help, 2 for a missing or unknown command, a wrong number of arguments or a
// BadArgument, and otherwise what the handler returns. The table is a namespace-scope vector
// filled during start-up, so it is complete by the time this runs.
int wmain(int argc, wchar_t** argv) { return driver::Run("twdriver", kPreamble, kCommands, argc, argv); }
