/*
 * Shares one clipboard item with other X programs, using two connections to the display. The main
 * thread reads foreign selections through one; a server thread answers requests for our own data
 * through the other. PasteboardSynchronize takes a snapshot that the item and flavour queries rely
 * on, so it comes before them, while PasteboardClear must come before flavours are put. Ownership
 * and the served data are shared by both threads under one lock. When no server connection could
 * be set up, the same calls work on the process's own flavours alone.
 */
#include "PlatformDependent/Linux/Pasteboard/Pasteboard.h"
#include "PlatformDependent/Linux/AppKit/XConnection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <time.h>
#include <unistd.h>

const char* const kPasteboardClipboard = "com.apple.pasteboard.clipboard";
const char* const kUTTypeUTF8PlainText = "public.utf8-plain-text";

namespace
{
const size_t kMaxTransferBytes = 16u << 20;
// Bounds one wait, not a whole transfer: Convert works out a new deadline for each WaitFor.
const int kTransferTimeoutMs = 2000;

// One form of the item this process serves: the name callers use and the raw bytes sent to
// requestors.
struct Flavor
{
    std::string name;
    std::string data;
};

// Deadlines use the monotonic clock, so setting the system time neither stretches nor cuts a wait.
double MonotonicMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}
} // namespace

struct OpaquePasteboardRef
{
    // Main thread only: the connection that reads other programs' selections.
    Display* reader = nullptr;
    Window readerWindow = 0;
    // Atoms belong to the X server and not to a connection, so these, interned through reader, are
    // equally valid on server.
    Atom clipboard = 0, targets = 0, utf8 = 0, incr = 0, property = 0;
    std::vector<std::string> syncedFlavors; // what the last synchronisation saw
    bool syncedItem = false;

    // The owner's connection and what it serves. lock guards server, owning and ownFlavors; the
    // server thread answers requests under it.
    std::mutex lock;
    // Null means the clipboard is private to the process; the functions below test this to decide
    // whether to ask other programs.
    Display* server = nullptr;
    Window serverWindow = 0;
    // True from PasteboardClear until another program takes the selection. In private mode nothing
    // resets it.
    bool owning = false;
    std::vector<Flavor> ownFlavors;
    std::thread serverThread;
    // A pipe that interrupts the server thread's poll: Serve reads end 0, the main thread writes
    // end 1. Both stay -1 when no pipe was made, which the destructor checks.
    int wake[2] = {-1, -1};

    ~OpaquePasteboardRef();
    void Serve();
    void Answer(const XSelectionRequestEvent& request);
    Atom FlavorAtom(Display* display, const std::string& flavor) const;
    std::string FlavorName(Atom atom) const;
    bool WaitFor(int type, Atom atom, XEvent* event, double deadline);
    bool Convert(Atom target, std::string* outData, Atom* outType, int* outFormat);
};

// The thread is stopped and joined before anything is closed, because it polls both the pipe and
// the server connection and a joinable std::thread must not be destroyed.
OpaquePasteboardRef::~OpaquePasteboardRef()
{
    if (serverThread.joinable())
    {
        const char stop = 0;
        if (write(wake[1], &stop, 1) != 1)
        {
        }
        serverThread.join();
    }
    if (wake[0] >= 0)
    {
        close(wake[0]);
        close(wake[1]);
    }
    if (server)
        XCloseDisplay(server);
    if (reader)
        XCloseDisplay(reader);
}

// The caller passes the connection that belongs to its thread: Answer uses server, the main thread
// uses reader. An atom that does not exist yet is created.
Atom OpaquePasteboardRef::FlavorAtom(Display* display, const std::string& flavor) const
{
    if (flavor == kUTTypeUTF8PlainText)
        return utf8;
    return XInternAtom(display, flavor.c_str(), False);
}

// Asks through reader, so this is for the main thread only. Xlib allocates the name, which is
// copied before it is freed.
std::string OpaquePasteboardRef::FlavorName(Atom atom) const
{
    if (atom == utf8)
        return kUTTypeUTF8PlainText;
    char* name = XGetAtomName(reader, atom);
    std::string result = name ? name : "";
    if (name)
        XFree(name);
    return result;
}

// Runs on the server thread with lock held by Serve. A reply goes out in every case, even a
// refusal, since the requestor would otherwise wait until its own timeout.
void OpaquePasteboardRef::Answer(const XSelectionRequestEvent& request)
{
    // Obsolete requestors name no property: the target stands for it.
    const Atom property = request.property != None ? request.property : request.target;
    bool answered = false;
    if (owning && request.selection == clipboard)
    {
        if (request.target == targets)
        {
            // Xlib takes format 32 data as an array of long, whatever the size of long. TARGETS
            // names itself first, so one text flavour yields two atoms: TARGETS and UTF8_STRING.
            std::vector<long> atoms(1, (long)targets);
            for (const Flavor& flavor : ownFlavors)
                atoms.push_back((long)FlavorAtom(server, flavor.name));
            XChangeProperty(server, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            (const unsigned char*)atoms.data(), (int)atoms.size());
            answered = true;
        }
        else
        {
            // One request carries the data; larger values than the server takes are refused.
            const size_t maxBytes = (size_t)XMaxRequestSize(server) * 4 - 64;
            // XMaxRequestSize counts units of 4 bytes: 65,535 units allow 65,535 * 4 - 64 =
            // 262,076 bytes, the 64 leaving room for the request's header. A larger flavour stays
            // unanswered and is refused below.
            for (const Flavor& flavor : ownFlavors)
                if (FlavorAtom(server, flavor.name) == request.target && flavor.data.size() <= maxBytes)
                {
                    XChangeProperty(server, request.requestor, property, request.target, 8, PropModeReplace,
                                    (const unsigned char*)flavor.data.data(), (int)flavor.data.size());
                    answered = true;
                    break;
                }
        }
    }
    XEvent reply = {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    // None is the protocol's way to say that the conversion was refused. The other fields repeat
    // the request so that the requestor can match the reply to it.
    reply.xselection.property = answered ? property : None;
    reply.xselection.time = request.time;
    XSendEvent(server, request.requestor, False, NoEventMask, &reply);
    XFlush(server);
}

void OpaquePasteboardRef::Serve()
{
    pollfd fds[2] = {{ConnectionNumber(server), POLLIN, 0}, {wake[0], POLLIN, 0}};
    for (;;)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            // The queue is emptied before each poll because a round trip by PasteboardClear can
            // pull events from the socket into Xlib's queue, where poll no longer sees them. The
            // lock is released before poll; held there, it would block the main thread for as long
            // as no event comes.
            while (XPending(server) > 0)
            {
                XEvent event;
                XNextEvent(server, &event);
                if (event.type == SelectionRequest)
                    Answer(event.xselectionrequest);
                else if (event.type == SelectionClear && event.xselectionclear.selection == clipboard)
                {
                    owning = false;
                    ownFlavors.clear();
                }
            }
        }
        // A failed poll, for example one interrupted by a signal, just starts the loop again.
        if (poll(fds, 2, -1) < 0)
            continue;
        if ((fds[0].revents & (POLLERR | POLLHUP)) != 0)
            return;
        if (fds[1].revents != 0)
        {
            // 0 stops the thread; anything else only wakes it.
            char command = 0;
            // One byte is taken per pass; further ones stay in the pipe and make the next poll
            // return at once. A failed read ends the thread as well.
            if (read(wake[0], &command, 1) != 1 || command == 0)
                return;
        }
    }
}

// Takes events of one type off the reader's queue until one fits or the deadline, an absolute
// MonotonicMs time, has passed. Events of that type that do not fit are dropped.
bool OpaquePasteboardRef::WaitFor(int type, Atom atom, XEvent* event, double deadline)
{
    for (;;)
    {
        while (XCheckTypedWindowEvent(reader, readerWindow, type, event))
        {
            if (type == SelectionNotify && event->xselection.selection == clipboard)
                return true;
            // Deleting a property raises PropertyNotify too, so only the new-value state counts;
            // our own deletions would otherwise end the wait.
            if (type == PropertyNotify && event->xproperty.atom == atom &&
                event->xproperty.state == PropertyNewValue)
                return true;
        }
        const double left = deadline - MonotonicMs();
        if (left <= 0)
            return false;
        pollfd fd = {ConnectionNumber(reader), POLLIN, 0};
        // The cast cuts off fractions, so 1 is added: with 0.4 ms left, poll waits 1 ms instead of
        // returning at once in a busy loop. A timeout or an interrupted poll falls through to the
        // deadline check.
        if (poll(&fd, 1, (int)left + 1) > 0 && (fd.revents & (POLLERR | POLLHUP)) != 0)
            return false;
        XPending(reader);
    }
}

// Reads and deletes the reply property; false for more than the bound or a broken property.
static bool ReadProperty(Display* display, Window window, Atom property, std::string* data, Atom* outType,
                         int* outFormat)
{
    // Counted in units of 4 bytes, like the length asked for, so one read returns at most 65,536 *
    // 4 = 262,144 bytes. A value of 300,000 bytes takes two reads: the first leaves 37,856 bytes
    // and moves the offset to 65,536.
    long offset = 0;
    for (;;)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* bytes = nullptr;
        if (XGetWindowProperty(display, window, property, offset, 1 << 16, False, AnyPropertyType, &type,
                               &format, &count, &after, &bytes) != Success)
            return false;
        // Format 32 arrives as one long per item on 64-bit Xlib.
        const size_t itemBytes = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
        // The size in memory and the size in the property differ for format 32. Ten atoms fill 80
        // bytes here where long has 8 bytes, but 40 in the property, so the offset moves by 10.
        // Using itemBytes for the offset would skip data.
        const size_t wireBytes = format == 32 ? 4 : format == 16 ? 2 : 1;
        const bool fits = data->size() + count * itemBytes <= kMaxTransferBytes;
        if (fits && bytes && count > 0)
            data->append((const char*)bytes, count * itemBytes);
        // Freed before the size check returns, so an oversized value does not leak its buffer.
        if (bytes)
            XFree(bytes);
        *outType = type;
        *outFormat = format;
        if (!fits)
            return false;
        if (after == 0)
            break;
        offset += (long)(count * wireBytes / 4);
    }
    XDeleteProperty(display, window, property);
    return true;
}

bool OpaquePasteboardRef::Convert(Atom target, std::string* outData, Atom* outType, int* outFormat)
{
    outData->clear();
    // Removes what an earlier, failed conversion may have left, so that it cannot be taken for the
    // reply to this one.
    XDeleteProperty(reader, readerWindow, property);
    XConvertSelection(reader, clipboard, target, property, readerWindow, CurrentTime);
    XFlush(reader);
    XEvent event;
    // A reply without a property means that the owner refused the target or that there is no
    // owner.
    if (!WaitFor(SelectionNotify, None, &event, MonotonicMs() + kTransferTimeoutMs) ||
        event.xselection.property == None)
        return false;
    if (!ReadProperty(reader, readerWindow, property, outData, outType, outFormat))
        return false;
    if (*outType != incr)
        return true;
    // Incremental: the owner writes chunks, each after we delete the last; an empty one ends it.
    outData->clear();
    for (;;)
    {
        if (!WaitFor(PropertyNotify, property, &event, MonotonicMs() + kTransferTimeoutMs))
            return false;
        std::string chunk;
        if (!ReadProperty(reader, readerWindow, property, &chunk, outType, outFormat) ||
            outData->size() + chunk.size() > kMaxTransferBytes)
            return false;
        if (chunk.empty())
            return true;
        outData->append(chunk);
    }
}

int PasteboardCreate(const char* name, PasteboardRef* outPasteboard)
{
    PasteboardRef pasteboard = new OpaquePasteboardRef;
    pasteboard->reader = OpenXConnection(nullptr);
    pasteboard->server = pasteboard->reader ? OpenXConnection(nullptr) : nullptr;
    // Reached with both connections or not at all. If the pipe fails, server is closed and set to
    // null, which selects the private clipboard. The result is noErr either way.
    if (pasteboard->reader && pasteboard->server && pipe(pasteboard->wake) == 0)
    {
        Display* reader = pasteboard->reader;
        pasteboard->clipboard = XInternAtom(reader, "CLIPBOARD", False);
        pasteboard->targets = XInternAtom(reader, "TARGETS", False);
        pasteboard->utf8 = XInternAtom(reader, "UTF8_STRING", False);
        pasteboard->incr = XInternAtom(reader, "INCR", False);
        pasteboard->property = XInternAtom(reader, "ORVEX_PASTEBOARD", False);
        // PropertyNotify arrives only for windows that ask for it, and WaitFor depends on it. The
        // owner's window below needs no mask, because selection events are delivered without one.
        XSetWindowAttributes attributes = {};
        attributes.event_mask = PropertyChangeMask;
        pasteboard->readerWindow =
            XCreateWindow(reader, DefaultRootWindow(reader), 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
                          CopyFromParent, CWEventMask, &attributes);
        pasteboard->serverWindow = XCreateSimpleWindow(
            pasteboard->server, DefaultRootWindow(pasteboard->server), 0, 0, 1, 1, 0, 0, 0);
        XFlush(pasteboard->server);
        // Started last: Serve uses the connection, the pipe and the atoms from its first pass on.
        pasteboard->serverThread = std::thread(&OpaquePasteboardRef::Serve, pasteboard);
    }
    else if (pasteboard->server)
    {
        XCloseDisplay(pasteboard->server);
        pasteboard->server = nullptr;
    }
    *outPasteboard = pasteboard;
    return noErr;
}

int PasteboardSynchronize(PasteboardRef pasteboard)
{
    {
        // The lock covers only the copy of our own flavours. It is free again before Convert,
        // whose wait of up to 2 s would otherwise hold up the server thread.
        std::lock_guard<std::mutex> guard(pasteboard->lock);
        if (pasteboard->owning || !pasteboard->server)
        {
            // Owning the clipboard counts as having the item, even before a flavour is put: after
            // PasteboardClear alone the snapshot has one item and no flavours.
            pasteboard->syncedItem = pasteboard->owning;
            pasteboard->syncedFlavors.clear();
            for (const Flavor& flavor : pasteboard->ownFlavors)
                pasteboard->syncedFlavors.push_back(flavor.name);
            return noErr;
        }
    }
    pasteboard->syncedItem = false;
    pasteboard->syncedFlavors.clear();
    if (XGetSelectionOwner(pasteboard->reader, pasteboard->clipboard) == None)
        return noErr;
    std::string atoms;
    Atom type = None;
    int format = 0;
    // An owner that does not list its targets as format 32 leaves the snapshot empty, and the call
    // still returns noErr.
    if (!pasteboard->Convert(pasteboard->targets, &atoms, &type, &format) || format != 32)
        return noErr;
    pasteboard->syncedItem = true;
    const long* list = (const long*)atoms.data();
    for (size_t i = 0; i < atoms.size() / sizeof(long); ++i)
    {
        const Atom atom = (Atom)list[i];
        // TARGETS is the query itself and not a form of the data. A reply of TARGETS, UTF8_STRING,
        // STRING gives "public.utf8-plain-text" and "STRING".
        if (atom == pasteboard->targets || atom == None)
            continue;
        pasteboard->syncedFlavors.push_back(pasteboard->FlavorName(atom));
    }
    return noErr;
}

int PasteboardClear(PasteboardRef pasteboard)
{
    std::lock_guard<std::mutex> guard(pasteboard->lock);
    pasteboard->ownFlavors.clear();
    pasteboard->owning = true;
    if (pasteboard->server)
    {
        XSetSelectionOwner(pasteboard->server, pasteboard->clipboard, pasteboard->serverWindow, CurrentTime);
        // XSetSelectionOwner reports no failure, so the server is asked who owns the selection
        // now. If it is not our window, owning turns false and later puts are refused.
        pasteboard->owning =
            XGetSelectionOwner(pasteboard->server, pasteboard->clipboard) == pasteboard->serverWindow;
        // Wake the server thread: events may already be queued on its connection.
        const char nudge = 1;
        if (write(pasteboard->wake[1], &nudge, 1) != 1)
        {
        }
    }
    return noErr;
}

// Answers from the last snapshot; a change of owner shows only after the next
// PasteboardSynchronize.
int PasteboardGetItemCount(PasteboardRef pasteboard, unsigned long* outCount)
{
    *outCount = pasteboard->syncedItem ? 1 : 0;
    return noErr;
}

int PasteboardGetItemIdentifier(PasteboardRef pasteboard, unsigned long index, PasteboardItemID* outItem)
{
    if (index != 1 || !pasteboard->syncedItem)
        return badPasteboardIndexErr;
    *outItem = 1;
    return noErr;
}

int PasteboardCopyItemFlavors(PasteboardRef pasteboard, PasteboardItemID item,
                              std::vector<std::string>* outFlavors)
{
    if (item != 1 || !pasteboard->syncedItem)
        return badPasteboardItemErr;
    *outFlavors = pasteboard->syncedFlavors;
    return noErr;
}

int PasteboardCopyItemFlavorData(PasteboardRef pasteboard, PasteboardItemID item, const std::string& flavor,
                                 std::string* outData)
{
    outData->clear();
    if (item != 1 || !pasteboard->syncedItem)
        return badPasteboardItemErr;
    {
        std::lock_guard<std::mutex> guard(pasteboard->lock);
        // Our own data is copied directly under the lock, without a round trip through the X
        // server.
        if (pasteboard->owning || !pasteboard->server)
        {
            for (const Flavor& own : pasteboard->ownFlavors)
                if (own.name == flavor)
                {
                    *outData = own.data;
                    return noErr;
                }
            return badPasteboardFlavorErr;
        }
    }
    Atom type = None;
    int format = 0;
    // Only format 8 is plain bytes; wider formats arrive as arrays of short or long. Any other
    // result is cleared, so the caller gets no partial data with an error.
    if (!pasteboard->Convert(pasteboard->FlavorAtom(pasteboard->reader, flavor), outData, &type, &format) ||
        format != 8)
    {
        outData->clear();
        return badPasteboardFlavorErr;
    }
    return noErr;
}

int PasteboardPutItemFlavor(PasteboardRef pasteboard, PasteboardItemID item, const std::string& flavor,
                            const std::string& data, unsigned flags)
{
    std::lock_guard<std::mutex> guard(pasteboard->lock);
    // Flavours can be put only while we own the clipboard, so PasteboardClear must have succeeded
    // and no other program may have taken over since.
    if (item != 1 || !pasteboard->owning)
        return noPasteboardPromiseKeeperErr;
    // A name already present has its data replaced, which keeps names unique and the TARGETS list
    // free of repeats.
    for (Flavor& own : pasteboard->ownFlavors)
        if (own.name == flavor)
        {
            own.data = data;
            return noErr;
        }
    pasteboard->ownFlavors.push_back(Flavor{flavor, data});
    return noErr;
}

// The test is one-way: "text/plain;charset=utf-8" conforms to "public.utf8-plain-text", but not
// the reverse. Any other pair must be equal.
bool UTTypeConformsTo(const std::string& flavor, const std::string& type)
{
    return flavor == type || (type == kUTTypeUTF8PlainText && flavor == "text/plain;charset=utf-8");
}
