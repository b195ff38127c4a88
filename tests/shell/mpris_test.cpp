// MPRIS 2 over a real session bus. CTest runs this under dbus-run-session, so
// the bus is private to the run. Clients reach the player the way the desktop
// does: through a second bus connection of their own (signals and property
// reads really cross the bus) and through playerctl, Debian's MPRIS client.

#include "shell/cover_file.h"
#include "shell/mpris.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <limits>

#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using tunova::shell::Mpris;
using tunova::shell::MprisAction;
using tunova::shell::MprisClock;
using tunova::shell::MprisState;
using tunova::shell::Repeat;
using Kind = MprisAction::Kind;

namespace {

const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kProps = QStringLiteral("org.freedesktop.DBus.Properties");

// Waits for `done` while the event loop runs (the player answers from it),
// for at most five seconds.
template <typename Done>
bool spinUntil(Done done) {
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    tick.start(5);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    if (!done()) loop.exec();
    return done();
}

MprisState playingState(MprisClock::time_point at) {
    MprisState state;
    state.status = MprisState::Status::Playing;
    state.track = tunova::shell::MprisTrack{QStringLiteral("/music/Band/Song one.mp3"),
                                            QStringLiteral("Song one"),
                                            QStringLiteral("Band"),
                                            QStringLiteral("Album"),
                                            200'000'000,
                                            QStringLiteral("/music/Band/Song one.mp3"),
                                            QStringLiteral("/cache/covers/abc.jpg")};
    state.positionUs = 10'000'000;
    state.positionAt = at;
    state.volume = 0.8;
    state.rate = 1.0;
    return state;
}

class MprisBus : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        mpris = std::make_unique<Mpris>([this](const MprisAction& a) { actions.push_back(a); }, nullptr,
                                        [this] { return now; });
        service = mpris->registerOn(QDBusConnection::sessionBus());
        ASSERT_EQ(service, QLatin1String(tunova::shell::kMprisService));
        client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client")));
        ASSERT_TRUE(client->isConnected());
    }
    void TearDown() override {
        mpris.reset();
        client.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }

    // A call from the client connection, answered while the loop runs.
    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& args = {}) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(service, QLatin1String(tunova::shell::kMprisPath), interface, method);
        message.setArguments(args);
        QDBusPendingCallWatcher watcher(client->asyncCall(message));
        EXPECT_TRUE(spinUntil([&] { return watcher.isFinished(); })) << method.toStdString();
        return watcher.reply();
    }
    QVariant get(const QString& interface, const QString& name) {
        const QDBusMessage reply = call(kProps, QStringLiteral("Get"), {interface, name});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    QDBusMessage set(const QString& name, const QVariant& value) {
        return call(kProps, QStringLiteral("Set"), {kPlayer, name, QVariant::fromValue(QDBusVariant(value))});
    }
    // Runs playerctl against this player; returns its standard output.
    QString playerctl(const QStringList& args) {
        QProcess process;
        process.start(QStringLiteral(TUNOVA_PLAYERCTL), QStringList{QStringLiteral("--player=tunova")} + args);
        EXPECT_TRUE(spinUntil([&] { return process.state() == QProcess::NotRunning; })) << args.join(' ').toStdString();
        EXPECT_EQ(process.exitCode(), 0) << args.join(' ').toStdString() << ": "
                                         << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    MprisClock::time_point now = MprisClock::time_point{} + 1000s;
    std::vector<MprisAction> actions;
    std::unique_ptr<Mpris> mpris;
    QString service;
    std::unique_ptr<QDBusConnection> client;
};

// Collects the player's signals as a client on the bus sees them.
class SignalLog : public QObject {
    Q_OBJECT
public:
    explicit SignalLog(QDBusConnection& bus) {
        bus.connect({}, QLatin1String(tunova::shell::kMprisPath), kProps, QStringLiteral("PropertiesChanged"), this,
                    SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
        bus.connect({}, QLatin1String(tunova::shell::kMprisPath), kPlayer, QStringLiteral("Seeked"), this,
                    SLOT(onSeeked(qlonglong)));
    }
    std::vector<QVariantMap> changes;
    std::vector<qlonglong> seeks;
public slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
        if (interface == kPlayer) changes.push_back(changed);
    }
    void onSeeked(qlonglong position) { seeks.push_back(position); }
};

}  // namespace

TEST_F(MprisBus, RootInterfaceDescribesThePlayer) {
    EXPECT_EQ(get(kRoot, QStringLiteral("Identity")).toString(), QStringLiteral("Tunova Desktop"));
    EXPECT_EQ(get(kRoot, QStringLiteral("DesktopEntry")).toString(), QStringLiteral("tunova-desktop"));
    EXPECT_TRUE(get(kRoot, QStringLiteral("CanRaise")).toBool());
    EXPECT_TRUE(get(kRoot, QStringLiteral("CanQuit")).toBool());
    EXPECT_FALSE(get(kRoot, QStringLiteral("HasTrackList")).toBool());
    EXPECT_EQ(get(kRoot, QStringLiteral("SupportedUriSchemes")).toStringList(),
              (QStringList{QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")}));
    EXPECT_TRUE(get(kRoot, QStringLiteral("SupportedMimeTypes")).toStringList().contains(QStringLiteral("audio/flac")));

    call(kRoot, QStringLiteral("Raise"));
    call(kRoot, QStringLiteral("Quit"));
    EXPECT_EQ(actions, (std::vector<MprisAction>{{Kind::Raise}, {Kind::Quit}}));
}

TEST_F(MprisBus, PropertiesFollowThePageState) {
    // Before the page reports anything: stopped, no track, nothing to control.
    EXPECT_EQ(get(kPlayer, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
    EXPECT_FALSE(get(kPlayer, QStringLiteral("CanPlay")).toBool());
    EXPECT_TRUE(get(kPlayer, QStringLiteral("CanControl")).toBool());

    MprisState state = playingState(now);
    state.rate = 1.5;
    state.shuffle = true;
    state.repeat = Repeat::One;
    mpris->setState(state);

    EXPECT_EQ(get(kPlayer, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    EXPECT_DOUBLE_EQ(get(kPlayer, QStringLiteral("Volume")).toDouble(), 0.8);
    EXPECT_DOUBLE_EQ(get(kPlayer, QStringLiteral("Rate")).toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(get(kPlayer, QStringLiteral("MinimumRate")).toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(get(kPlayer, QStringLiteral("MaximumRate")).toDouble(), 2.5);
    EXPECT_TRUE(get(kPlayer, QStringLiteral("Shuffle")).toBool());
    EXPECT_EQ(get(kPlayer, QStringLiteral("LoopStatus")).toString(), QStringLiteral("Track"));
    EXPECT_TRUE(get(kPlayer, QStringLiteral("CanSeek")).toBool());
    EXPECT_TRUE(get(kPlayer, QStringLiteral("CanGoNext")).toBool());

    // Metadata crosses the bus as a{sv} with the types the interface names.
    const QDBusMessage reply = call(kProps, QStringLiteral("Get"), {kPlayer, QStringLiteral("Metadata")});
    const QDBusArgument argument = reply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusArgument>();
    QVariantMap metadata;
    argument >> metadata;
    EXPECT_EQ(metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
              mpris->trackObjectPath());
    EXPECT_TRUE(mpris->trackObjectPath().startsWith(QLatin1String("/app/tunova/track/")));
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Song one"));
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:artist")).toStringList(), QStringList{QStringLiteral("Band")});
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:album")).toString(), QStringLiteral("Album"));
    EXPECT_EQ(metadata.value(QStringLiteral("mpris:length")).userType(), QMetaType::LongLong);
    EXPECT_EQ(metadata.value(QStringLiteral("mpris:length")).toLongLong(), 200'000'000);
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:url")).toString(),
              QStringLiteral("file:///music/Band/Song%20one.mp3"));
    EXPECT_EQ(metadata.value(QStringLiteral("mpris:artUrl")).toString(),
              QStringLiteral("file:///cache/covers/abc.jpg"));

    // A live stream: its address as the URL, no length, no seeking.
    state.track->path = QStringLiteral("https://radio.example/live");
    state.track->lengthUs = 0;
    state.canSeek = false;
    mpris->setState(state);
    EXPECT_FALSE(get(kPlayer, QStringLiteral("CanSeek")).toBool());
    EXPECT_EQ(mpris->metadata().value(QStringLiteral("xesam:url")).toString(),
              QStringLiteral("https://radio.example/live"));
    EXPECT_FALSE(mpris->metadata().contains(QStringLiteral("mpris:length")));
}

TEST_F(MprisBus, LoopStatusShowsEveryRepeatMode) {
    const std::pair<Repeat, const char*> table[] = {
        {Repeat::Off, "None"}, {Repeat::One, "Track"}, {Repeat::All, "Playlist"}, {Repeat::Folder, "Playlist"}};
    for (const auto& [repeat, shown] : table) {
        MprisState state = playingState(now);
        state.repeat = repeat;
        mpris->setState(state);
        EXPECT_EQ(get(kPlayer, QStringLiteral("LoopStatus")).toString(), QLatin1String(shown));
    }
}

TEST_F(MprisBus, PositionIsComputedWhenAsked) {
    mpris->setState(playingState(now));
    now += 2s;
    EXPECT_EQ(get(kPlayer, QStringLiteral("Position")).toLongLong(), 12'000'000);

    MprisState faster = playingState(now);
    faster.rate = 2.0;
    mpris->setState(faster);
    now += 3s;
    EXPECT_EQ(get(kPlayer, QStringLiteral("Position")).toLongLong(), 16'000'000);

    MprisState paused = playingState(now);
    paused.status = MprisState::Status::Paused;
    mpris->setState(paused);
    now += 60s;
    EXPECT_EQ(get(kPlayer, QStringLiteral("Position")).toLongLong(), 10'000'000);

    // Never past the end of a track whose length is known.
    mpris->setState(playingState(now));
    now += 1000s;
    EXPECT_EQ(get(kPlayer, QStringLiteral("Position")).toLongLong(), 200'000'000);
}

TEST_F(MprisBus, ChangesAreSignalledOnceAndJumpsAsSeeked) {
    SignalLog log(*client);
    mpris->setState(playingState(now));
    ASSERT_TRUE(spinUntil([&] { return log.changes.size() == 1; }));
    EXPECT_TRUE(log.changes[0].contains(QStringLiteral("Metadata")));
    EXPECT_EQ(log.changes[0].value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    EXPECT_FALSE(log.changes[0].contains(QStringLiteral("Position")));

    // The same state again, and ordinary progress, change nothing.
    mpris->setState(playingState(now));
    now += 5s;
    MprisState onward = playingState(now);
    onward.positionUs = 15'200'000;
    mpris->setState(onward);
    // Then only the volume changes.
    onward.volume = 0.25;
    mpris->setState(onward);
    ASSERT_TRUE(spinUntil([&] { return log.changes.size() == 2; }));
    EXPECT_EQ(log.changes[1].keys(), QStringList{QStringLiteral("Volume")});
    EXPECT_DOUBLE_EQ(log.changes[1].value(QStringLiteral("Volume")).toDouble(), 0.25);

    // A jump back, and a small jump the page marks as one, are seeks.
    MprisState jumped = onward;
    jumped.positionUs = 3'000'000;
    mpris->setState(jumped);
    jumped.positionUs = 3'500'000;
    jumped.seeked = true;
    mpris->setState(jumped);
    ASSERT_TRUE(spinUntil([&] { return log.seeks.size() == 2; }));
    EXPECT_EQ(log.seeks, (std::vector<qlonglong>{3'000'000, 3'500'000}));

    // Another track starting at 0 is no seek.
    MprisState next = playingState(now);
    next.track->id = QStringLiteral("/music/other.mp3");
    next.positionUs = 0;
    mpris->setState(next);
    ASSERT_TRUE(spinUntil([&] { return log.changes.size() == 3; }));
    EXPECT_TRUE(log.changes[2].contains(QStringLiteral("Metadata")));
    EXPECT_EQ(log.seeks.size(), 2u);
}

TEST_F(MprisBus, MethodCallsBecomeActions) {
    MprisState state = playingState(now);
    mpris->setState(state);
    const QString current = mpris->trackObjectPath();
    const auto path = [](const QString& p) { return QVariant::fromValue(QDBusObjectPath(p)); };

    call(kPlayer, QStringLiteral("Play"));
    call(kPlayer, QStringLiteral("Pause"));
    call(kPlayer, QStringLiteral("PlayPause"));
    call(kPlayer, QStringLiteral("Stop"));
    call(kPlayer, QStringLiteral("Next"));
    call(kPlayer, QStringLiteral("Previous"));
    call(kPlayer, QStringLiteral("Seek"), {qlonglong(-4'000'000)});
    call(kPlayer, QStringLiteral("Seek"), {qlonglong(500'000'000)});  // past the end: next track
    call(kPlayer, QStringLiteral("SetPosition"), {path(current), qlonglong(30'000'000)});
    // Ignored: a stale track id, a place before the start or past the end.
    call(kPlayer, QStringLiteral("SetPosition"), {path(QStringLiteral("/app/tunova/track/0000")), qlonglong(1)});
    call(kPlayer, QStringLiteral("SetPosition"), {path(current), qlonglong(-1)});
    call(kPlayer, QStringLiteral("SetPosition"), {path(current), qlonglong(200'000'001)});

    std::vector<MprisAction> expected{{Kind::Play}, {Kind::Pause}, {Kind::PlayPause},
                                      {Kind::Stop}, {Kind::Next},  {Kind::Previous}};
    expected.push_back({Kind::Seek, -4.0});
    expected.push_back({Kind::Next});
    // The track's page id goes with the position, so the page can drop a
    // request that arrives after it moved on.
    expected.push_back({Kind::SetPosition, 30.0, false, state.track->id});
    EXPECT_EQ(actions, expected);

    // A live stream cannot seek: both seek calls are ignored.
    actions.clear();
    state.canSeek = false;
    mpris->setState(state);
    call(kPlayer, QStringLiteral("Seek"), {qlonglong(1'000'000)});
    call(kPlayer, QStringLiteral("SetPosition"), {path(current), qlonglong(1'000'000)});
    EXPECT_TRUE(actions.empty());
}

TEST_F(MprisBus, PropertyWritesBecomeActions) {
    MprisState state = playingState(now);
    state.repeat = Repeat::Folder;
    mpris->setState(state);

    set(QStringLiteral("Volume"), 0.3);
    set(QStringLiteral("Volume"), 7.0);
    set(QStringLiteral("Rate"), 2.0);
    set(QStringLiteral("Rate"), 9.0);
    set(QStringLiteral("Rate"), 0.0);  // means pause
    set(QStringLiteral("Shuffle"), true);
    set(QStringLiteral("LoopStatus"), QStringLiteral("Playlist"));  // folder already loops: no change
    set(QStringLiteral("LoopStatus"), QStringLiteral("Track"));
    set(QStringLiteral("LoopStatus"), QStringLiteral("Forever"));  // unknown: refused
    set(QStringLiteral("Volume"), 1);                              // a whole number is a number too

    std::vector<MprisAction> expected;
    expected.push_back({Kind::Volume, 0.3});
    expected.push_back({Kind::Volume, 1.0});
    expected.push_back({Kind::Speed, 2.0});
    expected.push_back({Kind::Speed, 2.5});
    expected.push_back({Kind::Pause});
    expected.push_back({Kind::Shuffle, 0, true});
    expected.push_back({Kind::Repeat, 0, false, {}, Repeat::One});
    expected.push_back({Kind::Volume, 1.0});
    EXPECT_EQ(actions, expected);
}

// A write or call the player cannot take is answered with an error naming
// the fault, and nothing reaches the page.
TEST_F(MprisBus, WrongArgumentsAreAnsweredWithAnError) {
    MprisState state = playingState(now);
    mpris->setState(state);
    const QString invalid = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        QVariant value;
        QString error;
        const char* says;
    } writes[] = {
        {"LoopStatus", QStringLiteral("Bogus"), invalid, "Unknown loop status: Bogus"},
        {"LoopStatus", 1, invalid, "LoopStatus takes a value of type 's', not 'i'"},
        {"Volume", QStringLiteral("loud"), invalid, "Volume takes a value of type 'd', not 's'"},
        {"Volume", nan, invalid, "Volume must be a finite number"},
        {"Rate", true, invalid, "Rate takes a value of type 'd', not 'b'"},
        {"Rate", std::numeric_limits<double>::infinity(), invalid, "Rate must be a finite number"},
        {"Shuffle", QStringLiteral("yes"), invalid, "Shuffle takes a value of type 'b', not 's'"},
        {"Shuffle", 1, invalid, "Shuffle takes a value of type 'b', not 'i'"},
        {"Shuffle", QVariant::fromValue(QDBusVariant(true)), invalid, "Shuffle takes a value of type 'b', not 'v'"},
        {"PlaybackStatus", QStringLiteral("Playing"), QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
         "PlaybackStatus cannot be set"},
        {"Loudness", 1.0, QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), "No such property: Loudness"},
    };
    for (const auto& w : writes) {
        const QDBusMessage reply = set(QString::fromLatin1(w.name), w.value);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << w.name;
        EXPECT_EQ(reply.errorName(), w.error) << w.name;
        EXPECT_EQ(reply.errorMessage().toStdString(), w.says) << w.name;
    }
    const QDBusMessage otherInterface =
        call(kProps, QStringLiteral("Set"),
             {QStringLiteral("org.example.Nothing"), QStringLiteral("Volume"), QVariant::fromValue(QDBusVariant(0.5))});
    EXPECT_EQ(otherInterface.errorName(), QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"));

    const QDBusMessage before = call(kPlayer, QStringLiteral("SetPosition"),
                                     {QVariant::fromValue(QDBusObjectPath(mpris->trackObjectPath())), qlonglong(-1)});
    EXPECT_EQ(before.errorName(), invalid);
    EXPECT_EQ(before.errorMessage(), QStringLiteral("The position must not be negative: -1"));
    EXPECT_TRUE(actions.empty());

    // Reading goes on as before, through the same interface.
    EXPECT_EQ(get(kPlayer, QStringLiteral("LoopStatus")).toString(), QStringLiteral("None"));
    const QDBusMessage all = call(kProps, QStringLiteral("GetAll"), {kPlayer});
    ASSERT_EQ(all.type(), QDBusMessage::ReplyMessage) << all.errorMessage().toStdString();
    const QVariantMap properties = qdbus_cast<QVariantMap>(all.arguments().value(0));
    EXPECT_EQ(properties.value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    EXPECT_TRUE(properties.contains(QStringLiteral("Metadata")));
    EXPECT_EQ(get(kRoot, QStringLiteral("Identity")).toString(), QStringLiteral("Tunova Desktop"));

    // The object still describes each interface once, the properties one with its signal.
    const QDBusMessage described =
        call(QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    ASSERT_EQ(described.type(), QDBusMessage::ReplyMessage);
    const QString xml = described.arguments().value(0).toString();
    EXPECT_EQ(xml.count(QStringLiteral("<interface name=\"org.freedesktop.DBus.Properties\">")), 1)
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<signal name=\"PropertiesChanged\">"))) << xml.toStdString();
    EXPECT_EQ(xml.count(QStringLiteral("<interface name=\"org.mpris.MediaPlayer2.Player\">")), 1);
    EXPECT_TRUE(xml.contains(QStringLiteral("<property name=\"LoopStatus\" type=\"s\" access=\"readwrite\"/>")))
        << xml.toStdString();
}

TEST_F(MprisBus, OpenUriTakesAudioFilesPlaylistsFoldersAndStreamAddressesOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto make = [&](const char* name) {
        const QString file = dir.filePath(QString::fromUtf8(name));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        return file;
    };
    const QString track = make("a b#1.mp3");
    const QString list = make("Mix.M3U8");
    const QString secret = make("id_rsa");
    const QString document = make("notes.txt");
    // "caf\xE9.mp3" in Latin-1: its address escapes the byte, and the page
    // gets the path text the scan would give it (the byte as U+EFE9).
    const QByteArray latin1 = QFile::encodeName(dir.path()) + "/caf\xE9.mp3";
    const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const QString latin1Text = dir.path() + QStringLiteral("/caf") + QChar(0xEFE9) + QStringLiteral(".mp3");

    QStringList opened;
    for (const QString& uri :
         {QUrl::fromLocalFile(track).toString(QUrl::FullyEncoded), QUrl::fromLocalFile(list).toString(),
          QUrl::fromLocalFile(dir.path()).toString(), QStringLiteral("https://example.com/a.mp3"),
          QUrl::fromLocalFile(dir.path()).toString(QUrl::FullyEncoded) + QStringLiteral("/caf%E9.mp3")}) {
        const QDBusMessage ok = call(kPlayer, QStringLiteral("OpenUri"), {uri});
        EXPECT_EQ(ok.type(), QDBusMessage::ReplyMessage) << uri.toStdString();
    }
    for (const QString& uri :
         {QUrl::fromLocalFile(dir.filePath("missing.mp3")).toString(), QUrl::fromLocalFile(secret).toString(),
          QUrl::fromLocalFile(document).toString(), QStringLiteral("file:///etc/shadow"),
          QStringLiteral("not a uri at all"), QStringLiteral("ftp://example.com/a.mp3"),
          QStringLiteral("https://user:secret@example.com/a.mp3"), QStringLiteral("https:///a.mp3"),
          QUrl::fromLocalFile(dir.path()).toString(QUrl::FullyEncoded) + QStringLiteral("/caf%C3%A9.mp3")}) {
        const QDBusMessage refused = call(kPlayer, QStringLiteral("OpenUri"), {uri});
        EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage) << uri.toStdString();
    }
    for (const auto& action : actions) {
        EXPECT_EQ(action.kind, Kind::Open);
        opened.append(action.path);
    }
    EXPECT_EQ(opened, (QStringList{track, list, QFileInfo(dir.path()).absoluteFilePath(),
                                   QStringLiteral("https://example.com/a.mp3"), latin1Text}));
}

TEST_F(MprisBus, PlayerctlSeesAndSteersThePlayer) {
    MprisState state = playingState(now);
    state.repeat = Repeat::All;
    mpris->setState(state);

    EXPECT_EQ(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"));
    EXPECT_EQ(playerctl({QStringLiteral("metadata"), QStringLiteral("--format"),
                         QStringLiteral("{{artist}} - {{title}} ({{album}})")}),
              QStringLiteral("Band - Song one (Album)"));
    EXPECT_EQ(playerctl({QStringLiteral("loop")}), QStringLiteral("Playlist"));
    // playerctl adds the time its own call took while playing.
    EXPECT_NEAR(playerctl({QStringLiteral("position")}).toDouble(), 10.0, 0.5);

    playerctl({QStringLiteral("play-pause")});
    playerctl({QStringLiteral("next")});
    playerctl({QStringLiteral("position"), QStringLiteral("42")});
    playerctl({QStringLiteral("volume"), QStringLiteral("0.5")});
    playerctl({QStringLiteral("shuffle"), QStringLiteral("On")});
    std::vector<MprisAction> expected{{Kind::PlayPause}, {Kind::Next}};
    expected.push_back({Kind::SetPosition, 42.0, false, QStringLiteral("/music/Band/Song one.mp3")});
    expected.push_back({Kind::Volume, 0.5});
    expected.push_back({Kind::Shuffle, 0, true});
    EXPECT_EQ(actions, expected);
}

TEST_F(MprisBus, CoverOfANewTrackIsLookedUpOnceAndKept) {
    std::atomic<int> lookups = 0;
    mpris->setCoverLookup([&lookups](const QString& audioPath) {
        ++lookups;
        return audioPath == QLatin1String("/music/Band/Song one.mp3") ? QStringLiteral("/cache/covers/found.png")
                                                                      : QString();
    });
    SignalLog log(*client);
    MprisState state = playingState(now);
    state.track->artPath.clear();
    mpris->setState(state);
    // First the track, then its cover when the lookup answers.
    ASSERT_TRUE(spinUntil([&] { return log.changes.size() == 2; }));
    EXPECT_TRUE(log.changes[0].contains(QStringLiteral("Metadata")));
    EXPECT_EQ(log.changes[1].keys(), QStringList{QStringLiteral("Metadata")});
    EXPECT_EQ(mpris->metadata().value(QStringLiteral("mpris:artUrl")).toString(),
              QStringLiteral("file:///cache/covers/found.png"));

    // The page's next messages carry no art: the cover stays, nothing changes.
    mpris->setState(state);
    state.volume = 0.5;
    mpris->setState(state);
    ASSERT_TRUE(spinUntil([&] { return log.changes.size() == 3; }));
    EXPECT_EQ(log.changes[2].keys(), QStringList{QStringLiteral("Volume")});
    EXPECT_EQ(mpris->metadata().value(QStringLiteral("mpris:artUrl")).toString(),
              QStringLiteral("file:///cache/covers/found.png"));
    EXPECT_EQ(lookups, 1);

    // A stream is not looked up.
    state.track->id = state.track->path = QStringLiteral("http://radio.example/live");
    mpris->setState(state);
    ASSERT_TRUE(spinUntil([&] { return log.changes.size() == 4; }));
    EXPECT_EQ(lookups, 1);
    EXPECT_FALSE(mpris->metadata().contains(QStringLiteral("mpris:artUrl")));
}

TEST(CoverFile, WritesTheEmbeddedPictureOnceAndKeepsTheNewest) {
    const char* fixtures = std::getenv("TUNOVA_FIXTURES");
    ASSERT_NE(fixtures, nullptr) << "TUNOVA_FIXTURES names the generated fixture folder";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cache = dir.filePath(QStringLiteral("covers"));
    // The fixture's first picture is a PNG (its front cover, a JPEG, comes second).
    const QString tagged = dir.filePath(QStringLiteral("tagged.flac"));
    const QString plain = dir.filePath(QStringLiteral("tone.flac"));
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(fixtures) + QStringLiteral("/tagged.flac"), tagged));
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(fixtures) + QStringLiteral("/tone.flac"), plain));

    const QString cover = tunova::shell::cachedCoverFile(tagged, cache);
    ASSERT_FALSE(cover.isEmpty());
    EXPECT_TRUE(cover.startsWith(cache + u'/'));
    EXPECT_TRUE(cover.endsWith(QLatin1String(".png")));
    QFile image(cover);
    ASSERT_TRUE(image.open(QIODevice::ReadOnly));
    EXPECT_TRUE(image.readAll().startsWith("\x89PNG\r\n"));
    EXPECT_EQ(tunova::shell::cachedCoverFile(tagged, cache), cover);

    EXPECT_TRUE(tunova::shell::cachedCoverFile(plain, cache).isEmpty());
    EXPECT_TRUE(tunova::shell::cachedCoverFile(dir.filePath(QStringLiteral("missing.flac")), cache).isEmpty());

    // A changed file is a new image; with room for one, the old one goes.
    QFile grow(tagged);
    ASSERT_TRUE(grow.open(QIODevice::Append));
    grow.write("x");
    grow.close();
    const QString changed = tunova::shell::cachedCoverFile(tagged, cache, 1);
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_NE(changed, cover);
    EXPECT_EQ(QDir(cache).entryList(QDir::Files), QStringList{QFileInfo(changed).fileName()});
}

TEST(MprisState, ParsesThePageMessage) {
    const auto at = MprisClock::time_point{} + 5s;
    QString error;
    const auto state = tunova::shell::parseMprisState(
        QStringLiteral(R"({"status":"paused","track":{"id":"/m/a.mp3","title":"A","artist":"B","album":"C",
            "duration":61.5,"path":"/m/a.mp3","art":"/c/a.png"},"position":12.25,"volume":3,"speed":0.1,
            "shuffle":true,"repeat":"folder","canSeek":false,"seeked":true})"),
        at, &error);
    ASSERT_TRUE(state) << error.toStdString();
    EXPECT_EQ(state->status, MprisState::Status::Paused);
    ASSERT_TRUE(state->track);
    EXPECT_EQ(state->track->lengthUs, 61'500'000);
    EXPECT_EQ(state->track->artPath, QStringLiteral("/c/a.png"));
    EXPECT_EQ(state->positionUs, 12'250'000);
    EXPECT_EQ(state->positionAt, at);
    EXPECT_DOUBLE_EQ(state->volume, 1.0);  // clamped
    EXPECT_DOUBLE_EQ(state->rate, 0.5);    // clamped
    EXPECT_TRUE(state->shuffle);
    EXPECT_EQ(state->repeat, Repeat::Folder);
    EXPECT_FALSE(state->canSeek);
    EXPECT_TRUE(state->seeked);

    // No track: stopped, whatever the status says; defaults elsewhere.
    const auto empty =
        tunova::shell::parseMprisState(QStringLiteral(R"({"status":"playing","repeat":"sideways"})"), at);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->status, MprisState::Status::Stopped);
    EXPECT_FALSE(empty->track);
    EXPECT_EQ(empty->repeat, Repeat::Off);
    EXPECT_DOUBLE_EQ(empty->volume, 1.0);

    for (const char* bad : {"", "[]", "{\"track\":{\"title\":\"no id\"}}", "{\"track\":5}", "{"}) {
        EXPECT_FALSE(tunova::shell::parseMprisState(QString::fromUtf8(bad), at, &error)) << bad;
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(MprisState, ActionsReachThePageAsMediaActions) {
    MprisAction seek{Kind::Seek, -2.5};
    MprisAction open{Kind::Open};
    open.path = QStringLiteral("/m/\"quoted\".mp3");
    MprisAction repeat{Kind::Repeat};
    repeat.repeat = Repeat::One;
    const std::pair<MprisAction, const char*> table[] = {
        {{Kind::PlayPause}, R"("play-pause")"},
        {{Kind::Previous}, R"("prev")"},
        {{Kind::Stop}, R"("stop")"},
        {seek, R"({"action":"seek","offset":-2.5})"},
        {{Kind::SetPosition, 30, false, QStringLiteral("/m/a.mp3")},
         R"({"action":"set-position","position":30,"track":"/m/a.mp3"})"},
        {open, R"({"action":"open","path":"/m/\"quoted\".mp3"})"},
        {{Kind::Shuffle, 0, true}, R"({"action":"shuffle","shuffle":true})"},
        {repeat, R"({"action":"repeat","repeat":"one"})"},
        {{Kind::Raise}, ""},
    };
    for (const auto& [action, payload] : table)
        EXPECT_EQ(tunova::shell::mprisActionPayload(action), QString::fromUtf8(payload)) << payload;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "mpris_test.moc"
