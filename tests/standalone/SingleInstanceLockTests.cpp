// The per-user lock of the desktop program and the message a later instance sends through it.

#include "standalone/SingleInstanceLock.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{
using namespace fervor::test;

/** Connects to the running instance's port and sends the text, as a later instance does. */
bool send (int port, const juce::String& text)
{
    juce::StreamingSocket socket;
    const auto utf8 = text.toStdString();
    return socket.connect ("127.0.0.1", port, 2000)
        && socket.write (utf8.data(), (int) utf8.size()) == (int) utf8.size();
}

TEST (SingleInstanceLock, OnlyTheKeyFromTheUsersLockFileReachesTheRunningInstance)
{
    const juce::TemporaryFile temp ("lock");
    SingleInstanceLock lock (temp.getFile());
    ASSERT_TRUE (lock.isRunningInstance());

    int told = 0;
    ASSERT_TRUE (lock.listen ([&] { ++told; }));

    // Only the user may read the record of port and key.
    struct stat info {};
    ASSERT_EQ (stat (temp.getFile().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);

    auto record = juce::StringArray::fromTokens (temp.getFile().loadFileAsString(), " \n", {});
    record.removeEmptyStrings();
    ASSERT_EQ (record.size(), 2);

    // One connection at a time, in order: the wrong keys before the right one are ignored (a
    // short one waits out its time-out, a long one is read only as far as a key goes).
    const auto port = record[0].getIntValue();
    const auto wrong = record[1].replaceSection (0, 1, record[1][0] == '0' ? "1" : "0");
    for (const auto& text : { juce::String ("guess"), wrong, wrong + record[1] })
        EXPECT_TRUE (send (port, text)) << text;
    ASSERT_TRUE (send (port, record[1]));

    ASSERT_TRUE (pumpUntil ([&] { return told > 0; }));
    drainMessageQueue();
    EXPECT_EQ (told, 1);
}

TEST (SingleInstanceLock, ARecordLeftWithoutItsProcessDoesNotBlock)
{
    const juce::TemporaryFile temp ("lock");
    ASSERT_TRUE (temp.getFile().replaceWithText ("40000 0123456789abcdef0123456789abcdef\n"));

    SingleInstanceLock lock (temp.getFile());
    EXPECT_TRUE (lock.isRunningInstance());
    ASSERT_TRUE (lock.listen ([] {}));
    EXPECT_FALSE (temp.getFile().loadFileAsString().contains ("0123456789abcdef0123456789abcdef"));
}
} // namespace
