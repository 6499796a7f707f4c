#include "standalone/SingleInstanceLock.h"

#include "core/SharedConstants.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

namespace
{
/** How long the running instance waits for the key of a connection that has opened. */
constexpr int keyTimeoutMs = 1000;

juce::String makeKey()
{
    std::random_device device;
    juce::String key;

    while (key.length() < SingleInstanceLock::keyLength)
        key << juce::String::toHexString ((int) device()).paddedLeft ('0', 8);

    return key.substring (0, SingleInstanceLock::keyLength);
}

/** Reads "<port> <key>" from the lock file; port 0 while the running instance has not written it. */
std::pair<int, juce::String> readRecord (const juce::File& file)
{
    auto tokens = juce::StringArray::fromTokens (file.loadFileAsString(), " \n", {});
    tokens.removeEmptyStrings();

    if (tokens.size() != 2 || ! tokens[0].containsOnly ("0123456789") || tokens[0].length() > 5
         || tokens[1].length() != SingleInstanceLock::keyLength)
        return { 0, {} };

    const auto port = tokens[0].getIntValue();
    return { port > 0 && port < 65536 ? port : 0, tokens[1] };
}

bool writeRecord (int descriptor, const juce::String& text)
{
    const auto utf8 = text.toStdString();

    if (ftruncate (descriptor, 0) != 0)
        return false;

    // Through the descriptor that holds the lock: opening and closing the file again in this
    // process would release the lock.
    return pwrite (descriptor, utf8.data(), utf8.size(), 0) == (ssize_t) utf8.size();
}

/** Reads exactly n bytes (no more) within the time-out; an empty block when they do not come. */
juce::MemoryBlock readBytes (juce::StreamingSocket& socket, int n, int timeoutMs)
{
    juce::MemoryBlock data ((size_t) n, true);
    int got = 0;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (got < n)
    {
        const auto left = (int) (end - juce::Time::getMillisecondCounter());

        if (left <= 0 || left > timeoutMs || socket.waitUntilReady (true, left) != 1)
            return {};

        const auto read = socket.read (static_cast<char*> (data.getData()) + got, n - got, false);

        if (read <= 0)
            return {};

        got += read;
    }

    return data;
}
} // namespace

//==============================================================================
/** The running instance's side: a thread that takes one loopback connection at a time and reads
    a key of fixed length from it, so nothing a peer sends can make it allocate or wait for long. */
class SingleInstanceLock::Listener : private juce::Thread
{
public:
    Listener (std::function<void()> callback)
        : juce::Thread ("Instance Listener"), key (makeKey()), onAnotherInstance (std::move (callback)) {}

    ~Listener() override
    {
        *alive = false;
        signalThreadShouldExit();
        socket.close();
        stopThread (4000);
    }

    bool begin()
    {
        if (! socket.createListener (0, "127.0.0.1"))
            return false;

        startThread();
        return true;
    }

    int getPort() const         { return socket.getBoundPort(); }
    const juce::String& getKey() const { return key; }

private:
    juce::StreamingSocket socket;
    const juce::String key;
    const std::function<void()> onAnotherInstance;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);   // read and written on the message thread

    void run() override
    {
        while (! threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> peer (socket.waitForNextConnection());

            if (peer == nullptr)
            {
                if (! threadShouldExit())
                    wait (100);

                continue;
            }

            // Anyone on this machine can reach a loopback port: only the key from the user's
            // own lock file counts.
            const auto message = readBytes (*peer, keyLength, keyTimeoutMs);

            if (message.getSize() == (size_t) keyLength && message.toString() == key)
                juce::MessageManager::callAsync ([flag = alive, callback = onAnotherInstance]
                {
                    if (*flag && callback != nullptr)
                        callback();
                });
        }
    }
};



//==============================================================================
SingleInstanceLock::SingleInstanceLock (const juce::File& lockFile)
    : file (lockFile)
{
    file.getParentDirectory().createDirectory();
    descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);

    if (descriptor < 0)
    {
        // No lock can be made here: run rather than refuse to start.
        runningInstance = true;
        return;
    }

    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;

    // A record lock: the kernel releases it when this process ends, however it ends, and a
    // forked child does not inherit it.
    runningInstance = fcntl (descriptor, F_SETLK, &lock) == 0;

    if (runningInstance)
    {
        fchmod (descriptor, S_IRUSR | S_IWUSR);
        writeRecord (descriptor, {});
    }
    else
    {
        ::close (descriptor);
        descriptor = -1;
    }
}

SingleInstanceLock::~SingleInstanceLock()
{
    listener.reset();

    if (descriptor >= 0)
    {
        writeRecord (descriptor, {});
        ::close (descriptor);
    }
}

juce::File SingleInstanceLock::getDefaultLockFile()
{
    return settingsFolder.getChildFile (juce::String (productFullName) + ".lock");
}

bool SingleInstanceLock::listen (std::function<void()> callback)
{
    if (! runningInstance || descriptor < 0 || listener != nullptr)
        return false;

    listener = std::make_unique<Listener> (std::move (callback));

    if (! listener->begin())
    {
        listener.reset();
        return false;
    }

    return writeRecord (descriptor, juce::String (listener->getPort()) + " " + listener->getKey() + "\n");
}

bool SingleInstanceLock::tellRunningInstance (int timeoutMs)
{
    if (runningInstance)
        return false;

    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);

    for (;;)
    {
        const auto [port, runningKey] = readRecord (file);

        if (port > 0)
        {
            juce::StreamingSocket socket;
            const auto utf8 = runningKey.toStdString();

            if (socket.connect ("127.0.0.1", port, 1000)
                 && socket.write (utf8.data(), (int) utf8.size()) == (int) utf8.size())
                return true;
        }

        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        juce::Thread::sleep (50);
    }
}
