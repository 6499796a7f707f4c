/*
 * Runs a plug-in scan in a forked child and rebuilds the child's findings in the parent. The child
 * writes its descriptions as one XML text into a pipe and exits; the parent reads until the pipe
 * closes, then collects the exit status, and only then parses the text. Reading has to come before
 * waiting: a reply larger than the pipe's buffer blocks the child until somebody drains it. One
 * deadline covers both steps.
 */
#include "core/ForkedPluginScanner.h"

#if FERVOR_SCAN_IN_CHILD
 #include <cerrno>
 #include <csignal>
 #include <poll.h>
 #include <sys/resource.h>
 #include <sys/wait.h>
 #include <unistd.h>
 #endif

namespace
{
#if FERVOR_SCAN_IN_CHILD
void writeAll (int fd, const char* data, size_t size)
{
    // One write may take only part of the data, so the loop goes on from where the last one
    // stopped.
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return;

        data += written;
        size -= (size_t) written;
    }
}

/** The child: scan, send the descriptions, end without running any of the parent's clean-up. */
[[noreturn]] void scanInChild (int fd, juce::AudioPluginFormat& format, const juce::String& fileOrIdentifier)
{
    // A plug-in that crashes here leaves no core file of the whole program behind.
    const rlimit noCore { 0, 0 };
    ::setrlimit (RLIMIT_CORE, &noCore);

    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, fileOrIdentifier);

    juce::XmlElement root ("TYPES");

    // The root element takes ownership of each released child element.
    for (auto* description : found)
        root.addChildElement (description->createXml().release());

    const auto text = root.toString().toStdString();
    writeAll (fd, text.data(), text.size());
    ::close (fd);
    ::_exit (0);
}

/** Reads the child's reply until it closes the pipe or the deadline passes; false on time-out. */
bool readReply (int fd, juce::uint32 deadline, juce::MemoryOutputStream& reply)
{
    char buffer[4096];

    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();

        if (now >= deadline)
            return false;

        // Sleeps in slices of at most 100 ms: with 250 ms left the waits are 100, 100 and 50. A
        // slice without data, or one cut short by a signal, goes back to the deadline check.
        pollfd p { fd, POLLIN, 0 };
        const auto ready = ::poll (&p, 1, (int) juce::jmin<juce::uint32> (deadline - now, 100));

        if (ready < 0 && errno != EINTR)
            return false;

        if (ready <= 0)
            continue;

        const auto n = ::read (fd, buffer, sizeof (buffer));

        if (n < 0 && errno == EINTR)
            continue;

        if (n <= 0)
            return true;   // the child closed its end

        reply.write (buffer, (size_t) n);
    }
}

/** Waits for the child to end (killing it at the deadline); true when it ended normally with 0. */
bool childSucceeded (pid_t child, juce::uint32 deadline)
{
    int status = 0;

    for (;;)
    {
        // WNOHANG returns at once while the child still runs, which leaves room for the deadline
        // check below.
        const auto done = ::waitpid (child, &status, WNOHANG);

        if (done == child)
            return WIFEXITED (status) && WEXITSTATUS (status) == 0;

        if (done < 0 && errno != EINTR)
            return false;

        // After the kill, the blocking waitpid collects the child so that it does not stay behind
        // as a zombie.
        if (juce::Time::getMillisecondCounter() >= deadline)
        {
            ::kill (child, SIGKILL);
            ::waitpid (child, &status, 0);
            return false;
        }

        juce::Thread::sleep (5);
    }
}
#endif
} // namespace

bool ForkedPluginScanner::findPluginTypesFor (juce::AudioPluginFormat& format, juce::OwnedArray<juce::PluginDescription>& result,
                                              const juce::String& fileOrIdentifier)
{
   #if FERVOR_SCAN_IN_CHILD
    int fds[2];

    if (::pipe (fds) != 0)
        return false;

    const auto child = ::fork();

    if (child < 0)
    {
        ::close (fds[0]);
        ::close (fds[1]);
        return false;
    }

    if (child == 0)
    {
        ::close (fds[0]);
        scanInChild (fds[1], format, fileOrIdentifier);
    }

    ::close (fds[1]);

    // The parent's copy of the write end must be closed by now, or read would never report the end
    // of the reply.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeout;
    juce::MemoryOutputStream reply;
    const auto complete = readReply (fds[0], deadline, reply);
    ::close (fds[0]);

    // After an incomplete reply the deadline passed is 0, which has always gone by, so a child
    // that is still running is killed on the first round. The call is made in either case, because
    // the child must be collected.
    if (! childSucceeded (child, complete ? deadline : 0) || ! complete)
        return false;

    if (auto xml = juce::parseXML (reply.toString()))
    {
        for (auto* e : xml->getChildIterator())
        {
            auto description = std::make_unique<juce::PluginDescription>();

            // The result array takes ownership only of descriptions that loaded; the others are
            // deleted with the unique_ptr.
            if (description->loadFromXml (*e))
                result.add (description.release());
        }
    }

    return true;
   #else
    format.findAllTypesForFile (result, fileOrIdentifier);
    return true;
   #endif
}
