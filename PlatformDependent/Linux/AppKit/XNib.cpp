/*
 * Shows two built-in dialogs in plain Xlib windows, with the layouts written in code. Load lays
 * out the controls, ties them to the owner's outlet objects and creates an unmapped window,
 * recorded in s_Windows under its owner. RunModal and RunModalStep then map it and pull its events
 * off the application's connection; key and button events other than the wheel are posted to the
 * application before they act on the controls. Values such as selections and check marks live in
 * the owner's objects, and the handlers redraw the whole window after changing them. CloseWindow
 * ends the window's life.
 */
#include "PlatformDependent/Linux/AppKit/XNib.h"

#include "PlatformDependent/Linux/AppKit/NSScreen.h"
#include "PlatformDependent/Linux/AppKit/Nib.h"
#include "PlatformDependent/Linux/AppKit/XKeyMap.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <map>
#include <poll.h>

namespace
{
// Drawing and hit testing both divide by this height, so a click lands on the row that was painted
// there.
const int kRowHeight = 18;
const int kBoxSize = 12;

enum ControlKind
{
    kLabel,
    kCheckBox,
    kPushButton,
    kTable,
    kMatrix
};

// The two flags are also what the data source and the delegate are given to tell columns apart, so
// no two columns of one table may share the same pair.
struct TableColumn
{
    // Offset from the table's left edge. A column reaches to the start of the next one, so columns
    // must be listed from left to right.
    int x;
    bool editable;
    bool identified;
};

// Connect fills in the pointer that matches the kind. The objects pointed to belong to the owner
// and have to outlive the window. A control without an outlet keeps null pointers and is drawn
// from its title.
struct Control
{
    ControlKind kind;
    int x, y, width, height;
    std::string title;  // labels, check boxes and buttons
    std::string outlet; // the owner's outlet, empty for none
    std::string action; // push buttons
    std::vector<TableColumn> columns;
    NSButton* button = nullptr;
    NSTableView* table = nullptr;
    NSMatrix* matrix = nullptr;
    std::string* label = nullptr; // a label whose text is the owner's
    int scroll = 0;               // tables: the first row shown
    // The right and bottom edges are outside: x 10 with width 230 covers 10 to 239.
    bool Contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

Control MakeControl(ControlKind kind, int x, int y, int width, int height, const std::string& title,
                    const std::string& outlet)
{
    Control control;
    control.kind = kind;
    control.x = x;
    control.y = y;
    control.width = width;
    control.height = height;
    control.title = title;
    control.outlet = outlet;
    return control;
}

// focus and pressed point into controls, so the vector must not be resized once the window takes
// events.
struct NibWindow
{
    Display* display = nullptr;
    Window handle = 0;
    GC gc = nullptr;
    NSNibOwner* owner = nullptr;
    int width = 0, height = 0;
    std::vector<Control> controls;
    Control* focus = nullptr;   // the table keys go to
    Control* pressed = nullptr; // the table cell a left button went down in
    int pressedColumn = -1;
    bool mapped = false;
    bool closed = false; // by the window's close button
    Atom deleteWindow = 0;
};

std::map<NSNibOwner*, NibWindow*> s_Windows; // owned

// Asked anew before windows are used; a window counts as usable only while this is still the
// display it was created on.
Display* ApplicationDisplay()
{
    return NSApp ? static_cast<Display*>(NSApp->BackEnd().NativeDisplay()) : nullptr;
}

NibWindow* Find(NSNibOwner* owner)
{
    // A window from another display is treated as absent, which keeps requests off its old
    // connection. Its entry stays in the map until CloseWindow takes it out.
    std::map<NSNibOwner*, NibWindow*>::iterator found = s_Windows.find(owner);
    return found != s_Windows.end() && found->second->display == ApplicationDisplay() ? found->second
                                                                                      : nullptr;
}

// The controls of the two interface files, top-left coordinates.
bool Layout(const std::string& name, std::vector<Control>& controls, int& width, int& height)
{
    if (name == "ScreenSelector.nib")
    {
        width = 500;
        height = 460;
        controls.push_back(MakeControl(kLabel, 10, 6, 230, 16, "Screen resolution", ""));
        Control resolutions = MakeControl(kTable, 10, 26, 230, 180, "", "m_ScreenResolution");
        resolutions.columns = {{0, false, false}};
        controls.push_back(resolutions);
        controls.push_back(MakeControl(kLabel, 260, 6, 230, 16, "Graphics quality", ""));
        controls.push_back(MakeControl(kMatrix, 260, 26, 230, 180, "", "m_GraphicsQuality"));
        controls.push_back(MakeControl(kCheckBox, 10, 212, 230, 18, "Windowed", "m_Windowed"));
        controls.push_back(MakeControl(kLabel, 10, 238, 480, 16, "Input", ""));
        Control input = MakeControl(kTable, 10, 258, 480, 126, "", "m_Input");
        // In a table at x 10 these columns start at 10, 210 and 350. The first cannot be edited;
        // the flags of the other two differ only in identified.
        input.columns = {{0, false, false}, {200, true, false}, {340, true, true}};
        controls.push_back(input);
        controls.push_back(MakeControl(kCheckBox, 10, 390, 480, 18,
                                       "Show this dialog only with the Option key held", "m_OptionKey"));
        // Push buttons here have an action and no outlet: a click goes to the owner by the
        // action's name.
        Control quit = MakeControl(kPushButton, 10, 420, 100, 28, "Quit", "");
        quit.action = "Quit:";
        Control save = MakeControl(kPushButton, 280, 420, 100, 28, "Save", "");
        save.action = "Save:";
        Control play = MakeControl(kPushButton, 390, 420, 100, 28, "Play!", "");
        play.action = "Play:";
        controls.push_back(quit);
        controls.push_back(save);
        controls.push_back(play);
        return true;
    }
    if (name == "KeyConfig.nib")
    {
        width = 380;
        height = 60;
        controls.push_back(MakeControl(kLabel, 10, 20, 360, 20, "", "m_KeyLabel"));
        return true;
    }
    return false;
}

// Hands each control to the owner's outlet of its name; false when one is missing.
bool Connect(NSNibOwner& owner, std::vector<Control>& controls)
{
    for (Control& control : controls)
    {
        // Fixed labels and the push buttons have nothing to connect.
        if (control.outlet.empty())
            continue;
        NSRect frame;
        frame.origin = NSPoint{(double)control.x, (double)control.y};
        frame.width = control.width;
        frame.height = control.height;
        switch (control.kind)
        {
        case kLabel:
            control.label = owner.labelOutlet(control.outlet);
            if (control.label == nullptr)
                return false;
            break;
        case kCheckBox:
        case kPushButton:
            control.button = owner.buttonOutlet(control.outlet);
            if (control.button == nullptr)
                return false;
            control.button->frame = frame;
            break;
        case kTable:
            control.table = owner.tableOutlet(control.outlet);
            if (control.table == nullptr)
                return false;
            control.table->frame = frame;
            break;
        case kMatrix:
            control.matrix = owner.matrixOutlet(control.outlet);
            if (control.matrix == nullptr)
                return false;
            control.matrix->frame = frame;
            break;
        }
    }
    return true;
}

int MatrixCellHeight(const Control& control)
{
    const int cells = (int)control.matrix->cells.size();
    // At least 1, since HandleButton divides by the result. Six autosized cells in a height of 180
    // get 30 each.
    return control.matrix->autosizesCells && cells > 0 ? std::max(1, control.height / cells) : kRowHeight;
}

void DrawText(NibWindow& window, int x, int y, const std::string& text)
{
    // XDrawString takes y as the baseline, not the top, which is why callers add 13 to the top of
    // an 18 pixel row.
    XDrawString(window.display, window.handle, window.gc, x, y, text.c_str(), (int)text.size());
}

// Besides painting, this settles control.scroll, which other code may leave out of range.
void DrawTable(NibWindow& window, Control& control)
{
    Display* display = window.display;
    const unsigned long black = BlackPixel(display, DefaultScreen(display));
    const unsigned long white = WhitePixel(display, DefaultScreen(display));
    NSTableView& table = *control.table;
    const int rows = table.numberOfRows();
    // Whole rows only: a height of 180 shows 10, a height of 126 shows 7.
    const int visible = std::max(1, control.height / kRowHeight);
    // The selection stays in view.
    if (table.selectedRow >= 0 && table.selectedRow < control.scroll)
        control.scroll = table.selectedRow;
    // With 10 rows visible from row 0, selecting row 12 moves the scroll to 3, so row 12 is the
    // last one shown.
    if (table.selectedRow >= control.scroll + visible)
        control.scroll = table.selectedRow - visible + 1;
    // With fewer rows than fit, rows - visible is negative and the outer max brings the scroll
    // back to 0. This also bounds the wheel's steps.
    control.scroll = std::max(0, std::min(control.scroll, rows - visible));
    XRectangle clip = {(short)control.x, (short)control.y, (unsigned short)control.width,
                       (unsigned short)control.height};
    // Keeps long texts inside the table. The graphics context serves the whole window, so the clip
    // has to be lifted again afterwards.
    XSetClipRectangles(display, window.gc, 0, 0, &clip, 1, Unsorted);
    for (int row = control.scroll; row < rows && row < control.scroll + visible; ++row)
    {
        const int top = control.y + (row - control.scroll) * kRowHeight;
        const bool selected = row == table.selectedRow;
        if (selected)
        {
            // The bar is filled in the current black before the foreground turns white for its
            // text; black is restored below for the rows and controls that follow.
            XFillRectangle(display, window.handle, window.gc, control.x, top, (unsigned)control.width,
                           kRowHeight);
            XSetForeground(display, window.gc, white);
        }
        for (const TableColumn& column : control.columns)
            DrawText(window, control.x + column.x + 4, top + 13,
                     table.dataSource
                         ? table.dataSource->objectValue(table, column.editable, column.identified, row)
                         : std::string());
        if (selected)
            XSetForeground(display, window.gc, black);
    }
    // Lifted before the borders, which lie outside the clip rectangle and would otherwise not
    // appear.
    XSetClipMask(display, window.gc, None);
    XDrawRectangle(display, window.handle, window.gc, control.x - 1, control.y - 1,
                   (unsigned)control.width + 1, (unsigned)control.height + 1);
    if (window.focus == &control)
        XDrawRectangle(display, window.handle, window.gc, control.x - 3, control.y - 3,
                       (unsigned)control.width + 5, (unsigned)control.height + 5);
}

void Draw(NibWindow& window)
{
    // X keeps no drawing for an unmapped window, so painting before Show would be lost.
    if (!window.mapped)
        return;
    Display* display = window.display;
    XClearWindow(display, window.handle);
    for (Control& control : window.controls)
    {
        switch (control.kind)
        {
        case kLabel:
            DrawText(window, control.x, control.y + 13, control.label ? *control.label : control.title);
            break;
        case kCheckBox:
            XDrawRectangle(display, window.handle, window.gc, control.x, control.y + 3, kBoxSize, kBoxSize);
            // An outline of size 12 covers pixels 0 to 12, and the mark fills 3 to 9, leaving two
            // blank pixels on each side.
            if (control.button->state != 0)
                XFillRectangle(display, window.handle, window.gc, control.x + 3, control.y + 6, kBoxSize - 5,
                               kBoxSize - 5);
            DrawText(window, control.x + kBoxSize + 6, control.y + 13, control.title);
            break;
        case kPushButton:
            // XDrawRectangle covers one pixel more than the size it is given, so the size less one
            // keeps the outline within the control.
            XDrawRectangle(display, window.handle, window.gc, control.x, control.y,
                           (unsigned)control.width - 1, (unsigned)control.height - 1);
            DrawText(window, control.x + 10, control.y + control.height / 2 + 5, control.title);
            break;
        case kTable:
            DrawTable(window, control);
            break;
        case kMatrix:
        {
            const int cellHeight = MatrixCellHeight(control);
            const std::vector<NSButtonCell>& cells = control.matrix->cells;
            for (size_t i = 0; i < cells.size(); ++i)
            {
                const int top = control.y + (int)i * cellHeight;
                // Xlib measures angles in 64ths of a degree, so this is a full circle.
                XDrawArc(display, window.handle, window.gc, control.x, top + 3, kBoxSize, kBoxSize, 0,
                         360 * 64);
                if ((int)i == control.matrix->selectedIndex)
                    XFillArc(display, window.handle, window.gc, control.x + 3, top + 6, kBoxSize - 5,
                             kBoxSize - 5, 0, 360 * 64);
                DrawText(window, control.x + kBoxSize + 6, top + 13, cells[i].title);
            }
            break;
        }
        }
    }
    XFlush(display);
}

void Show(NibWindow& window)
{
    // Lets RunModalStep call this on every step: only the first call maps the window. Should the
    // drawing come before the window is visible, the Expose event repaints it.
    if (window.mapped)
        return;
    XMapRaised(window.display, window.handle);
    window.mapped = true;
    Draw(window);
}

Control* ControlAt(NibWindow& window, int x, int y)
{
    // Gives the first match in layout order, labels included, and null for the space between
    // controls.
    for (Control& control : window.controls)
        if (control.Contains(x, y))
            return &control;
    return nullptr;
}

// The column of a table under x, -1 for none.
int ColumnAt(const Control& control, int x)
{
    // The last column starting at or before x wins. In the input table at x 10, an x of 250 is
    // past 210 but short of 350, which gives column 1.
    int found = -1;
    for (size_t i = 0; i < control.columns.size(); ++i)
        if (x >= control.x + control.columns[i].x)
            found = (int)i;
    return found;
}

// Every event passes the application first, as in a modal session: the key map and the mouse
// buttons that captures poll follow it.
void Post(NSEvent& event)
{
    if (NSApp != nullptr)
        NSApp->PostEvent(event);
}

void HandleKey(NibWindow& window, XKeyEvent& key)
{
    // XLookupString does not terminate its text. The zeroed buffer, offered one byte short,
    // guarantees the ending zero that reading it as a string needs.
    char text[32] = {};
    KeySym keysym = NoSymbol;
    XLookupString(&key, text, sizeof(text) - 1, &keysym, nullptr);
    NSEvent event;
    event.type = key.type == KeyPress ? NSKeyDown : NSKeyUp;
    event.keyCode = MacVirtualKeyFromXKeycode(key.keycode);
    event.characters = CocoaCharactersFromKeysym(keysym, text);
    // The server counts milliseconds; the event carries seconds.
    event.timestamp = key.time / 1000.0;
    // X measures y downwards from the top and the event upwards from the bottom: y 60 in a window
    // 460 high becomes 400.
    event.locationInWindow = NSPoint{(double)key.x, (double)(window.height - key.y)};
    Post(event);
    // A release goes to the application alone. A press also reaches the table last clicked; until
    // a table has been clicked, no control takes keys.
    if (event.type == NSKeyDown && window.focus != nullptr)
    {
        window.focus->table->keyDown(event);
        Draw(window);
    }
}

void HandleButton(NibWindow& window, XButtonEvent& button)
{
    const bool press = button.type == ButtonPress;
    Control* control = ControlAt(window, button.x, button.y);
    // X reports the wheel as presses of buttons 4 and 5. These move the table under the pointer by
    // one row and are not posted to the application; the next DrawTable corrects a scroll that
    // went too far, and keeps the selected row in view.
    if (button.button == 4 || button.button == 5)
    {
        if (press && control != nullptr && control->kind == kTable)
        {
            control->scroll += button.button == 4 ? -1 : 1;
            Draw(window);
        }
        return;
    }
    const int number = CocoaButtonNumberFromXButton(button.button);
    if (number < 0)
        return;
    NSEvent event;
    event.type = number == 0   ? (press ? NSLeftMouseDown : NSLeftMouseUp)
                 : number == 1 ? (press ? NSRightMouseDown : NSRightMouseUp)
                               : (press ? NSOtherMouseDown : NSOtherMouseUp);
    event.buttonNumber = number;
    event.clickCount = 1;
    event.timestamp = button.time / 1000.0;
    event.locationInWindow = NSPoint{(double)button.x, (double)(window.height - button.y)};
    Post(event);
    // The other buttons are of interest to the application only; controls answer to the left one.
    if (number != 0)
        return;
    if (!press)
    {
        // An editable cell is edited once the button that chose it is up, so that a capture
        // started here does not wait for a release it never sees.
        Control* pressed = window.pressed;
        const int column = window.pressedColumn;
        // Cleared before the delegate is called, because a capture started there can handle this
        // window's events again through RunModalStep and must not find the old press.
        window.pressed = nullptr;
        // The release has to be over the same table and column as the press. The row is not
        // compared: the one selected by the press is edited.
        if (pressed == nullptr || pressed != control || ColumnAt(*control, button.x) != column)
            return;
        NSTableView& table = *control->table;
        const TableColumn& cell = control->columns[column];
        if (cell.editable && table.delegate != nullptr && table.selectedRow >= 0)
            table.delegate->shouldEditTableColumn(table, cell.identified, table.selectedRow);
        Draw(window);
        return;
    }
    if (control == nullptr)
        return;
    // Controls act as soon as the button goes down; only the editing of a table cell waits for the
    // release.
    switch (control->kind)
    {
    case kCheckBox:
        control->button->state = control->button->state != 0 ? 0 : 1;
        break;
    case kPushButton:
        window.owner->sendAction(control->action);
        break;
    case kMatrix:
    {
        // With cells 30 high in a matrix at y 26, a click at y 90 gives 64 / 30, cell 2. A click
        // below the last cell changes nothing.
        const int index = (button.y - control->y) / MatrixCellHeight(*control);
        if (index >= 0 && index < (int)control->matrix->cells.size())
            control->matrix->selectedIndex = index;
        break;
    }
    case kTable:
    {
        // A click below the last row still gives the table the keys, but leaves its selection
        // alone and starts no edit.
        window.focus = control;
        // Counted from the first row shown: 40 pixels down with a scroll of 3 is row 3 + 2 = 5.
        const int row = control->scroll + (button.y - control->y) / kRowHeight;
        if (row >= 0 && row < control->table->numberOfRows())
        {
            control->table->selectedRow = row;
            window.pressed = control;
            window.pressedColumn = ColumnAt(*control, button.x);
        }
        break;
    }
    case kLabel:
        break;
    }
    Draw(window);
}

void Handle(NibWindow& window, XEvent& event)
{
    switch (event.type)
    {
    case Expose:
        // The count tells how many Expose events are still to follow. Drawing repaints everything,
        // so it waits for the last.
        if (event.xexpose.count == 0)
            Draw(window);
        break;
    case KeyPress:
    case KeyRelease:
        HandleKey(window, event.xkey);
        break;
    case ButtonPress:
    case ButtonRelease:
        HandleButton(window, event.xbutton);
        break;
    case ClientMessage:
        // The window manager only asks for the close, so the X window still exists here. The flag
        // is set before the owner hears of it, so that a Pump called from there returns at once.
        if ((Atom)event.xclient.data.l[0] == window.deleteWindow)
        {
            window.closed = true;
            window.owner->windowWillClose();
        }
        break;
    default:
        break;
    }
}

// Xlib calls this while it searches its queue, so it must not call Xlib itself.
Bool IsForWindow(Display*, XEvent* event, XPointer handle)
{
    return event->xany.window == *reinterpret_cast<Window*>(handle) ? True : False;
}

// Handles the window's events that have arrived; other windows' events stay queued for the
// application's run loop.
void Pump(NibWindow& window)
{
    // The conditions are tested again before each event, since handling one may close the window
    // or cost the display. XCheckIfEvent does not wait when nothing matches.
    XEvent event;
    while (!window.closed && ApplicationDisplay() == window.display &&
           XCheckIfEvent(window.display, &event, IsForWindow, reinterpret_cast<XPointer>(&window.handle)))
        Handle(window, event);
}

// Reads what the server has sent, waiting at most the timeout.
void WaitForEvents(Display* display, int milliseconds)
{
    // Requests still in Xlib's buffer are sent first, or the server could not answer them during
    // the wait. poll sees only the socket, not events Xlib has already queued, so callers run Pump
    // beforehand.
    XFlush(display);
    pollfd fd = {ConnectionNumber(display), POLLIN, 0};
    // Moves what arrived into Xlib's queue without taking any event out; Pump does that.
    if (poll(&fd, 1, milliseconds) > 0)
        XEventsQueued(display, QueuedAfterReading);
}

bool Load(const std::string& name, NSNibOwner* owner)
{
    Display* display = ApplicationDisplay();
    // An owner has one window at a time: a second Load fails until CloseWindow has removed the
    // first.
    if (display == nullptr || owner == nullptr || s_Windows.count(owner) != 0)
        return false;
    NibWindow* window = new NibWindow;
    // Both run before any X request, so on failure there is only the record to delete.
    if (!Layout(name, window->controls, window->width, window->height) || !Connect(*owner, window->controls))
    {
        delete window;
        return false;
    }
    window->display = display;
    window->owner = owner;
    const int screen = DefaultScreen(display);
    window->handle = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, (unsigned)window->width,
                                         (unsigned)window->height, 1, BlackPixel(display, screen),
                                         WhitePixel(display, screen));
    // Selected before the window is mapped, so that its first Expose is not missed.
    XSelectInput(display, window->handle,
                 ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask);
    // By joining this protocol the window gets a message when its close button is used; without it
    // a window manager may cut the client's whole connection instead.
    window->deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window->handle, &window->deleteWindow, 1);
    window->gc = XCreateGC(display, window->handle, 0, nullptr);
    XSetForeground(display, window->gc, BlackPixel(display, screen));
    // The resolution table's delegate is the owner, whose Play: its Return key sends.
    for (Control& control : window->controls)
        if (control.kind == kTable && control.outlet == "m_ScreenResolution")
            control.table->delegate = owner;
    // Waits until the server has processed the creation; False keeps the events that arrive
    // meanwhile.
    XSync(display, False);
    s_Windows[owner] = window;
    return true;
}

// Returns when the modal state is stopped, the close button is used or the display is no longer
// the application's. The window remains in each case and is left to CloseWindow.
void RunModal(NSNibOwner* owner, const std::string& title)
{
    NibWindow* window = Find(owner);
    if (window == nullptr)
        return;
    XStoreName(window->display, window->handle, title.c_str());
    Show(*window);
    while (!NSApplicationModalStopped() && !window->closed && ApplicationDisplay() == window->display)
    {
        Pump(*window);
        // Pump may have ended the session, and then neither a wait nor a request on the display is
        // wanted.
        if (NSApplicationModalStopped() || window->closed || ApplicationDisplay() != window->display)
            break;
        // The limit lets the loop look at its conditions about 20 times a second even when no
        // event comes.
        WaitForEvents(window->display, 50);
    }
}

void RunModalStep(NSNibOwner* owner)
{
    NibWindow* window = Find(owner);
    if (window == nullptr)
        return;
    Show(*window);
    // Takes the events already queued, which the wait would not notice; the second Pump handles
    // those that came in during the wait.
    Pump(*window);
    // Captures step in a loop: a short wait keeps them from spinning.
    WaitForEvents(window->display, 5);
    Pump(*window);
}

void CloseWindow(NSNibOwner* owner)
{
    // Looks in the map directly instead of through Find, so a window whose display is gone is
    // removed as well; just the X requests are left out for it.
    std::map<NSNibOwner*, NibWindow*>::iterator found = s_Windows.find(owner);
    if (found == s_Windows.end())
        return;
    NibWindow* window = found->second;
    // Taken out first, so that nothing called during the requests below can find a window half
    // destroyed.
    s_Windows.erase(found);
    if (ApplicationDisplay() == window->display)
    {
        XFreeGC(window->display, window->gc);
        XDestroyWindow(window->display, window->handle);
        XSync(window->display, False);
    }
    delete window;
}

const NibLoader kXNibLoader = {Load, RunModal, RunModalStep, CloseWindow};
} // namespace

const NibLoader& XNibLoader()
{
    return kXNibLoader;
}

// 0, which is no window to X, when the owner has none on the application's present display.
unsigned long NSNibWindowHandle(NSNibOwner* owner)
{
    const NibWindow* window = Find(owner);
    return window ? window->handle : 0;
}

// Gives the centre of the screen that holds the window's centre, in root coordinates with y
// downwards. On false, x and y are left as they were.
bool NSNibWindowScreenCenter(NSNibOwner* owner, double* x, double* y)
{
    const NibWindow* window = Find(owner);
    if (window == nullptr)
        return false;
    const Window root = DefaultRootWindow(window->display);
    int left = 0, top = 0;
    Window child = 0;
    // The window may sit inside a window manager's frame, so its place on the root is asked from
    // the server.
    if (!XTranslateCoordinates(window->display, window->handle, root, 0, 0, &left, &top, &child))
        return false;
    const double centreX = left + window->width / 2.0;
    const double centreY = top + window->height / 2.0;
    // Screen frames have a bottom-left origin; the root's height turns them over.
    const double rootHeight = DisplayHeight(window->display, DefaultScreen(window->display));
    for (const NSScreen& screen : NSScreenScreens(window->display))
    {
        // With a root 2160 high, a screen at y 1080 and 1080 high has its top at 0.
        const double screenTop = rootHeight - (screen.frame.origin.y + screen.frame.height);
        // The far edges are excluded, so a centre on the border of two adjoining screens belongs
        // to one of them.
        if (centreX >= screen.frame.origin.x && centreX < screen.frame.origin.x + screen.frame.width &&
            centreY >= screenTop && centreY < screenTop + screen.frame.height)
        {
            *x = screen.frame.origin.x + screen.frame.width / 2.0;
            *y = screenTop + screen.frame.height / 2.0;
            return true;
        }
    }
    return false;
}
