// One player per profile: the first start owns the profile, a later start
// hands its files over the local socket and is told they were taken; a
// crashed owner's leftovers do not block the next start.

#include "shell/single_instance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <sys/wait.h>
#include <unistd.h>

using tunova::shell::SingleInstance;
using Claim = SingleInstance::Claim;

namespace {

// Runs this thread's event loop in short rounds until `done` holds, or returns false after the
// timeout. `done` is asked before the first round, so a condition that already holds returns at
// once without handling any events.
bool spinUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class SingleInstanceTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }
    // Only builds the path; the directory is not created here. Profiles of different names share
    // one `runtime()` directory.
    QString profile(const char* name = "profile") { return home.filePath(QString::fromUtf8(name)); }
    QString runtime() { return home.filePath(QStringLiteral("run")); }

    // Runs a later start's hand-off on its own thread (it blocks, as in the
    // real second process) while this thread serves the first start.
    bool handOffFromLaterStart(const QStringList& paths, const char* name = "profile") {
        // `async` is required: a deferred task would never report `ready`, and the loop below
        // would run to its timeout. The second instance is made, used and destroyed on the worker
        // thread, so its Qt objects stay on one thread.
        auto later = std::async(std::launch::async, [this, paths, name] {
            SingleInstance second(profile(name), runtime());
            // A hand-off only makes sense after the claim has found another owner; any other
            // answer counts as a failure.
            if (second.claim() != Claim::Secondary) return false;
            return second.handOff(paths, 5000);
        });
        // The zero wait only polls, which leaves this thread free to serve the first instance's
        // socket. The result can be ignored because `get()` waits for the answer anyway.
        spinUntil([&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return later.get();
    }

    // Each test gets a new fixture and so a new directory, which keeps locks and sockets of one
    // test out of the next.
    QTemporaryDir home;
};

TEST(OpenRequest, CarriesAbsolutePathsAndStreamAddressesOnly) {
    // Hebrew letters, quotation marks and a query string must all survive the round trip through
    // the request line.
    const QStringList paths{QStringLiteral("/music/שיר \"1\".mp3"), QStringLiteral("/music/Album"),
                            QStringLiteral("https://radio.example/live.mp3?x=1")};
    const QByteArray line = tunova::shell::openRequestLine(paths);
    EXPECT_TRUE(line.endsWith('\n'));
    EXPECT_EQ(line.count('\n'), 1) << "one request is one line";
    QStringList read;
    ASSERT_TRUE(tunova::shell::parseOpenRequest(line, &read));
    EXPECT_EQ(read, paths);

    for (const char* bad :
         {"", "not json", "[]", R"({"open":"/a.mp3"})", R"({"open":["relative.mp3"]})", R"({"open":[3]})",
          R"({"open":["/a\u0000b.mp3"]})", R"({"open":["ftp://host/a.mp3"]})", R"({"open":["file:///a.mp3"]})"}) {
        // A marker entry shows that a refused request leaves the caller's list as it was.
        QStringList untouched{QStringLiteral("kept")};
        EXPECT_FALSE(tunova::shell::parseOpenRequest(QByteArray(bad), &untouched)) << bad;
        EXPECT_EQ(untouched, QStringList{QStringLiteral("kept")}) << bad;
    }
}

TEST_F(SingleInstanceTest, ALaterStartHandsItsFilesToTheFirst) {
    SingleInstance first(profile(), runtime());
    ASSERT_EQ(first.claim(), Claim::Primary) << first.error().toStdString();
    // The spy must be attached before the hand-off, since it records only signals emitted after
    // that.
    QSignalSpy opened(&first, &SingleInstance::openRequested);

    const QStringList files{QStringLiteral("/music/a.mp3"), QStringLiteral("/music/Album")};
    EXPECT_TRUE(handOffFromLaterStart(files));
    ASSERT_TRUE(spinUntil([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened[0][0].toStringList(), files);

    // A start without files only asks to show the window.
    EXPECT_TRUE(handOffFromLaterStart({}));
    // The spy keeps its earlier entry, so the second request is number two and is read at index 1.
    ASSERT_TRUE(spinUntil([&] { return opened.size() == 2; }));
    EXPECT_TRUE(opened[1][0].toStringList().isEmpty());
}

TEST_F(SingleInstanceTest, ProfilesAreIndependent) {
    SingleInstance first(profile("one"), runtime());
    SingleInstance other(profile("two"), runtime());
    ASSERT_EQ(first.claim(), Claim::Primary);
    EXPECT_EQ(other.claim(), Claim::Primary) << "another profile has its own lock and socket";
    EXPECT_NE(first.socketPath(), other.socketPath());
}

TEST_F(SingleInstanceTest, TheProfileIsFreeOnceItsOwnerEnds) {
    {
        // The inner block destroys the owner before the next instance claims the same profile.
        SingleInstance first(profile(), runtime());
        ASSERT_EQ(first.claim(), Claim::Primary);
    }
    SingleInstance next(profile(), runtime());
    EXPECT_EQ(next.claim(), Claim::Primary);
}

TEST_F(SingleInstanceTest, ACrashedOwnerDoesNotHoldTheProfile) {
    // The owner dies without cleaning up: its lock file and socket stay behind.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SingleInstance owner(profile(), runtime());
        // `_exit` skips destructors, which is what leaves the lock and socket behind. The exit
        // status carries the claim's result, because a failed expectation in the child would not
        // reach the parent.
        _exit(owner.claim() == Claim::Primary ? 0 : 1);
    }
    int status = 0;
    // The child must have ended and been reaped before the next claim, so that its process id no
    // longer belongs to a living owner.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFileInfo::exists(QDir(profile()).filePath(QStringLiteral("instance.lock"))));

    SingleInstance next(profile(), runtime());
    ASSERT_EQ(next.claim(), Claim::Primary) << next.error().toStdString();
    QSignalSpy opened(&next, &SingleInstance::openRequested);
    // Owning the lock is not enough: a completed hand-off shows that the new owner also listens
    // despite the old socket.
    EXPECT_TRUE(handOffFromLaterStart({QStringLiteral("/music/a.mp3")}));
    EXPECT_TRUE(spinUntil([&] { return opened.size() == 1; }));
}

TEST_F(SingleInstanceTest, MalformedRequestsAreDroppedAndServiceGoesOn) {
    SingleInstance first(profile(), runtime());
    ASSERT_EQ(first.claim(), Claim::Primary);
    QSignalSpy opened(&first, &SingleInstance::openRequested);

    // This socket lives on the same thread as the first instance, so `spinUntil` drives both ends
    // of the connection.
    QLocalSocket intruder;
    intruder.connectToServer(first.socketPath());
    ASSERT_TRUE(spinUntil([&] { return intruder.state() == QLocalSocket::ConnectedState; }));
    intruder.write("{\"open\":[\"relative.mp3\"]}\n");
    intruder.flush();
    EXPECT_TRUE(spinUntil([&] { return intruder.state() == QLocalSocket::UnconnectedState; }))
        << "a malformed request is hung up on";
    // Checked after the hang-up, when the request has already been dealt with; earlier, a zero
    // would prove nothing.
    EXPECT_EQ(opened.size(), 0);

    EXPECT_TRUE(handOffFromLaterStart({QStringLiteral("/music/b.mp3")}));
    ASSERT_TRUE(spinUntil([&] { return opened.size() == 1; }));
}

TEST_F(SingleInstanceTest, AnOwnerThatNeverAnswersIsReported) {
    // A lock held by a live process that does not listen (as in the moment
    // before a starting player opens its socket, drawn out): the later start
    // gives up with a message instead of hanging or opening the profile.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QLockFile lock(QDir(profile()).filePath(QStringLiteral("instance.lock")));
        // The lock object above only stores the file name. The directory has to exist by the time
        // `tryLock` creates the file.
        QDir().mkpath(profile());
        if (!lock.tryLock(0)) _exit(1);
        ::pause();
        // Should `pause` ever return, the child must end here and not run on into the rest of the
        // test program.
        _exit(0);
    }
    // The lock file appearing tells the parent that the child has reached `tryLock`; claiming
    // earlier could make this process the owner.
    ASSERT_TRUE(
        spinUntil([&] { return QFileInfo::exists(QDir(profile()).filePath(QStringLiteral("instance.lock"))); }));
    SingleInstance later(profile(), runtime());
    // The checks from here on are EXPECT, so a failure still reaches the kill below and no child
    // is left paused.
    EXPECT_EQ(later.claim(), Claim::Secondary);
    EXPECT_FALSE(later.handOff({QStringLiteral("/music/a.mp3")}, 500));
    EXPECT_TRUE(later.error().startsWith(QStringLiteral("the running player does not answer")))
        << later.error().toStdString();
    ::kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
    // The application object must exist before any test runs, because the sockets and
    // `processEvents` depend on it.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
