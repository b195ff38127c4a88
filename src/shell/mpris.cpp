/*
 * Puts the player on the D-Bus session bus as an MPRIS object, so that media keys and desktop
 * controls can show and steer it. State comes in as JSON from the page: setStateJson parses it,
 * and setState compares it with the stored state and sends PropertiesChanged and Seeked for what
 * differs. Commands go the other way: the adaptors hand bus calls to Mpris, which checks them and
 * passes an MprisAction to the handler, and mprisActionPayload words an action for the page. A
 * command does not touch the stored state, so a new volume or track shows on the bus only once the
 * page reports it. The adaptors must exist before registerOn exports the object, which the
 * constructor sees to.
 */
#include "mpris.h"

#include "local_paths.h"
#include "stream_address.h"

#include "commands/audio_files.h"

#include <QCryptographicHash>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QMetaProperty>
#include <QDBusObjectPath>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcMpris, "tunova.mpris")

namespace tunova::shell {

namespace {

constexpr char kRootInterface[] = "org.mpris.MediaPlayer2";
// The same text stands in MprisPlayerAdaptor's Q_CLASSINFO and the two must agree, or change
// signals would name an interface the object does not have.
constexpr char kPlayerInterface[] = "org.mpris.MediaPlayer2.Player";
// The path MPRIS reserves for "no current track"; a real track must not get it.
constexpr char kNoTrack[] = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
// Ends in a slash because trackObjectPath appends the digest straight to it.
constexpr char kTrackPathPrefix[] = "/app/tunova/track/";
// A reported position this far from where playback should be is a jump.
constexpr qint64 kJumpToleranceUs = 1'000'000;

// Missing, negative and non-finite times all become 0, which for a length reads as "unknown"
// further down. The cap of 1e9 seconds keeps the product at 1e15, well inside qint64, so the
// rounding cannot overflow. 1.5 gives 1500000.
qint64 secondsToUs(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return 0;
    return static_cast<qint64>(std::llround(std::min(seconds, 1e9) * 1e6));
}

// A value of the wrong type takes the fallback, while a number outside the range is moved to the
// nearest bound. `low` must not exceed `high`, as std::clamp requires.
double clampNumber(const QJsonValue& value, double fallback, double low, double high) {
    if (!value.isDouble()) return fallback;
    const double number = value.toDouble();
    return std::isfinite(number) ? std::clamp(number, low, high) : fallback;
}

// Matches the exact lower-case names that repeatName writes; a new mode has to be added to both.
// Unknown text gives nullopt, so the caller picks the default.
std::optional<Repeat> repeatFromName(const QString& name) {
    if (name == QLatin1String("off")) return Repeat::Off;
    if (name == QLatin1String("one")) return Repeat::One;
    if (name == QLatin1String("all")) return Repeat::All;
    if (name == QLatin1String("folder")) return Repeat::Folder;
    return std::nullopt;
}

const char* repeatName(Repeat repeat) {
    switch (repeat) {
    case Repeat::Off:
        return "off";
    case Repeat::One:
        return "one";
    case Repeat::All:
        return "all";
    case Repeat::Folder:
        return "folder";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new mode is left out.
    return "off";
}

// Decides by the scheme alone, in any letter case. Whatever does not match is treated as a local
// path, both for the track's address in metadata() and for the cover lookup in setState.
bool isStream(const QString& path) {
    return path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// Decides whether setState announces new Metadata, so a field added to metadata() must be compared
// here too, or its changes would go unannounced. Two absent tracks count as the same.
bool sameTrack(const std::optional<MprisTrack>& a, const std::optional<MprisTrack>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    return a->id == b->id && a->title == b->title && a->artist == b->artist && a->album == b->album &&
           a->lengthUs == b->lengthUs && a->path == b->path && a->artPath == b->artPath;
}

// Where playback of `state` stands at `now`.
qint64 positionAt(const MprisState& state, MprisClock::time_point now) {
    // Worked example: 10 s reported while playing at rate 1.5 and asked 4 s later gives 10 + 4 *
    // 1.5 = 16 s; with a track of 15 s the result is held at 15 s.
    qint64 position = state.positionUs;
    // A paused or stopped state stands still, and a `now` before the report must not run the
    // position backwards.
    if (state.status == MprisState::Status::Playing && now > state.positionAt) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - state.positionAt);
        position += static_cast<qint64>(static_cast<double>(elapsed.count()) * state.rate);
    }
    // A length of 0 means unknown and sets no upper limit.
    if (state.track && state.track->lengthUs > 0) position = std::min(position, state.track->lengthUs);
    return std::max<qint64>(position, 0);
}

}  // namespace

// ---- the page's state message ---------------------------------------------------------------

std::optional<MprisState> parseMprisState(const QString& json, MprisClock::time_point receivedAt, QString* error) {
    // Each failure leaves through here, so a caller gets either a whole state or none. `error` may
    // be null.
    auto fail = [error](const QString& why) -> std::optional<MprisState> {
        if (error) *error = why;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &parseError);
    // Covers text that does not parse as well as valid JSON of another shape, such as an array.
    if (!document.isObject()) return fail(QStringLiteral("player state is not a JSON object"));
    const QJsonObject object = document.object();

    MprisState state;
    // Any other text, or none, leaves the status at the value MprisState starts with.
    const QString status = object.value(QStringLiteral("status")).toString();
    if (status == QLatin1String("playing"))
        state.status = MprisState::Status::Playing;
    else if (status == QLatin1String("paused"))
        state.status = MprisState::Status::Paused;

    const QJsonValue trackValue = object.value(QStringLiteral("track"));
    if (trackValue.isObject()) {
        const QJsonObject t = trackValue.toObject();
        MprisTrack track;
        track.id = t.value(QStringLiteral("id")).toString();
        // The id is the one required field: the object path, the Seeked decision and set-position
        // requests all identify the track by it. Other missing fields just stay empty.
        if (track.id.isEmpty()) return fail(QStringLiteral("player state: the track has no id"));
        track.title = t.value(QStringLiteral("title")).toString();
        track.artist = t.value(QStringLiteral("artist")).toString();
        track.album = t.value(QStringLiteral("album")).toString();
        track.lengthUs = secondsToUs(t.value(QStringLiteral("duration")).toDouble());
        track.path = t.value(QStringLiteral("path")).toString();
        track.artPath = t.value(QStringLiteral("art")).toString();
        state.track = track;
    } else if (!trackValue.isNull() && !trackValue.isUndefined()) {
        // A missing or null track means "nothing loaded", but a string or number there marks a
        // malformed message, which is refused whole.
        return fail(QStringLiteral("player state: \"track\" is neither an object nor null"));
    }
    // Without a track nothing plays, whatever the message says.
    if (!state.track) state.status = MprisState::Status::Stopped;

    state.positionUs = secondsToUs(object.value(QStringLiteral("position")).toDouble());
    // Position and time belong together: positionAt counts on from this moment, so the time must
    // be that of receipt and not of a later step.
    state.positionAt = receivedAt;
    state.volume = clampNumber(object.value(QStringLiteral("volume")), 1.0, kMinimumVolume, kMaximumVolume);
    state.rate = clampNumber(object.value(QStringLiteral("speed")), 1.0, kMinimumRate, kMaximumRate);
    state.shuffle = object.value(QStringLiteral("shuffle")).toBool(false);
    // An unknown repeat name falls back to Off and does not cost the rest of the message.
    state.repeat = repeatFromName(object.value(QStringLiteral("repeat")).toString()).value_or(Repeat::Off);
    state.canSeek = object.value(QStringLiteral("canSeek")).toBool(true);
    // Lets the page announce a jump itself, so that setState sends Seeked even when the move is
    // within the tolerance.
    state.seeked = object.value(QStringLiteral("seeked")).toBool(false);
    return state;
}

// The page gets one of two forms: a bare JSON string such as "play" for actions without a value,
// or an object such as {"action":"seek","offset":-5}. Raise and Quit give an empty string, as they
// have no message for the page; a caller must tell that apart from a payload.
QString mprisActionPayload(const MprisAction& action) {
    using Kind = MprisAction::Kind;
    // Puts the name between quotes without escaping, so it is fit for the fixed words below and
    // not for outside text.
    auto plain = [](const char* name) { return QStringLiteral("\"%1\"").arg(QLatin1String(name)); };
    // Builds through QJsonDocument so that quotes and backslashes in a value, such as a file path,
    // are escaped.
    auto object = [](const char* name, const char* key, const QJsonValue& value) {
        return QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("action"), QLatin1String(name)}, {QLatin1String(key), value}})
                .toJson(QJsonDocument::Compact));
    };
    switch (action.kind) {
    case Kind::Play:
        return plain("play");
    case Kind::Pause:
        return plain("pause");
    case Kind::PlayPause:
        return plain("play-pause");
    case Kind::Stop:
        return plain("stop");
    case Kind::Next:
        return plain("next");
    case Kind::Previous:
        return plain("prev");
    case Kind::Seek:
        return object("seek", "offset", action.number);
    case Kind::SetPosition: {
        // The page's id of the track the position is for: the page drops the
        // request when another track has become current meanwhile.
        QJsonObject payload{{QStringLiteral("action"), QStringLiteral("set-position")},
                            {QStringLiteral("position"), action.number},
                            {QStringLiteral("track"), action.path}};
        return QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact));
    }
    case Kind::Open:
        return object("open", "path", action.path);
    case Kind::Volume:
        return object("volume", "volume", action.number);
    case Kind::Speed:
        return object("speed", "speed", action.number);
    case Kind::Shuffle:
        return object("shuffle", "shuffle", action.flag);
    case Kind::Repeat:
        return object("repeat", "repeat", QLatin1String(repeatName(action.repeat)));
    case Kind::Raise:
    case Kind::Quit:
        return {};
    }
    return {};
}

// ---- the two D-Bus interfaces ---------------------------------------------------------------
// The adaptors only translate: properties read from Mpris, calls go to it.

class MprisRootAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool CanSetFullscreen READ canSetFullscreen)
    Q_PROPERTY(bool Fullscreen READ fullscreen)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    // Being the parent makes `mpris` the owner of the adaptor and the object that Qt exports it
    // with.
    explicit MprisRootAdaptor(Mpris* mpris) : QDBusAbstractAdaptor(mpris), m_mpris(mpris) {}

    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    bool canSetFullscreen() const { return false; }
    bool fullscreen() const { return false; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Tunova Desktop"); }
    QString desktopEntry() const { return QStringLiteral("tunova-desktop"); }
    // Keep in step with what Mpris::openUri accepts, since clients choose what to send by this
    // list.
    QStringList supportedUriSchemes() const {
        return {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")};
    }
    // Only an announcement: openUri judges a file by its kind and name and does not consult these
    // types.
    QStringList supportedMimeTypes() const {
        return {QStringLiteral("audio/mpeg"), QStringLiteral("audio/wav"),  QStringLiteral("audio/x-wav"),
                QStringLiteral("audio/ogg"),  QStringLiteral("audio/mp4"),  QStringLiteral("audio/x-m4a"),
                QStringLiteral("audio/aac"),  QStringLiteral("audio/flac"), QStringLiteral("audio/x-flac")};
    }

public slots:
    void Raise() { m_mpris->request({MprisAction::Kind::Raise}); }
    void Quit() { m_mpris->request({MprisAction::Kind::Quit}); }

private:
    Mpris* m_mpris;
};

// Getters read the state Mpris holds at the time of the call, and setters only ask for a change,
// so a client that sets a property and reads it back at once can still get the old value. Property
// names here are also the keys of Mpris::playerProperties and have to match them.
class MprisPlayerAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ minimumRate)
    Q_PROPERTY(double MaximumRate READ maximumRate)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    explicit MprisPlayerAdaptor(Mpris* mpris) : QDBusAbstractAdaptor(mpris), m_mpris(mpris) {}

    QString playbackStatus() const { return m_mpris->playbackStatus(); }
    QString loopStatus() const { return m_mpris->loopStatus(); }
    void setLoopStatus(const QString& status) { m_mpris->requestLoopStatus(status); }
    double rate() const { return m_mpris->state().rate; }
    void setRate(double rate) { m_mpris->requestRate(rate); }
    bool shuffle() const { return m_mpris->state().shuffle; }
    // Sends the request even when the value is already set, unlike requestLoopStatus; any bool is
    // valid, so there is nothing to refuse.
    void setShuffle(bool on) {
        MprisAction action{MprisAction::Kind::Shuffle};
        action.flag = on;
        m_mpris->request(action);
    }
    QVariantMap metadata() const { return m_mpris->metadata(); }
    double volume() const { return m_mpris->state().volume; }
    void setVolume(double volume) { m_mpris->requestVolume(volume); }
    // Worked out anew at each read. It is left out of the change signals because it moves
    // constantly; clients extrapolate and hear of jumps through Seeked.
    qlonglong position() const { return m_mpris->positionUs(); }
    double minimumRate() const { return kMinimumRate; }
    double maximumRate() const { return kMaximumRate; }
    // This and the three below depend only on there being a track, not on its place in a queue.
    // They change together when a track appears or goes, and setState then announces them.
    bool canGoNext() const { return m_mpris->hasTrack(); }
    bool canGoPrevious() const { return m_mpris->hasTrack(); }
    bool canPlay() const { return m_mpris->hasTrack(); }
    bool canPause() const { return m_mpris->hasTrack(); }
    // The track test is needed because the parser takes a missing canSeek as true, even in a
    // message without a track.
    bool canSeek() const { return m_mpris->hasTrack() && m_mpris->state().canSeek; }
    bool canControl() const { return true; }

public slots:
    void Play() { m_mpris->request({MprisAction::Kind::Play}); }
    void Pause() { m_mpris->request({MprisAction::Kind::Pause}); }
    void PlayPause() { m_mpris->request({MprisAction::Kind::PlayPause}); }
    void Stop() { m_mpris->request({MprisAction::Kind::Stop}); }
    void Next() { m_mpris->request({MprisAction::Kind::Next}); }
    void Previous() { m_mpris->request({MprisAction::Kind::Previous}); }
    void Seek(qlonglong offset) { m_mpris->seekBy(offset); }
    // Takes the object path out of its D-Bus type; Mpris compares it with the path of the current
    // track.
    void SetPosition(const QDBusObjectPath& trackId, qlonglong position) {
        m_mpris->setPosition(trackId.path(), position);
    }
    void OpenUri(const QString& uri) { m_mpris->openUri(uri); }

signals:
    // Emitted by Mpris::setState with the new position in microseconds; Qt relays an adaptor's
    // signals to the bus once its object is registered.
    void Seeked(qlonglong position);

private:
    Mpris* m_mpris;
};

// org.freedesktop.DBus.Properties of the player's object. Qt answers the
// interface by itself unless an adaptor claims it, and its Set cannot refuse:
// a value the setter rejects is answered with success, one of the wrong type
// with an internal error. Here the value's type is checked against the
// property's before the setter runs, and the setters refuse values they
// cannot take, so a caller learns of both with InvalidArgs.
class MprisPropertiesAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.Properties")
    // Qt describes the standard interface for the object already (with its
    // PropertiesChanged signal); a second description would list it twice.
    Q_CLASSINFO("D-Bus Introspection", "")
public:
    // `interfaces` are the adaptors whose properties are served, held as plain pointers. They must
    // live as long as this one, which holds when all are children of the same Mpris.
    MprisPropertiesAdaptor(Mpris* mpris, QList<QDBusAbstractAdaptor*> interfaces)
        : QDBusAbstractAdaptor(mpris), m_mpris(mpris), m_interfaces(std::move(interfaces)) {}

public slots:
    // When property() finds nothing it has already answered with an error, and Qt then does not
    // send the empty value returned here.
    QDBusVariant Get(const QString& interface, const QString& name) {
        const auto found = property(interface, name);
        if (!found) return {};
        return QDBusVariant(found->second.read(found->first));
    }

    QVariantMap GetAll(const QString& interface) {
        QVariantMap all;
        QDBusAbstractAdaptor* adaptor = adaptorFor(interface);
        if (!adaptor) {
            m_mpris->answerError(QDBusError::UnknownInterface, QStringLiteral("No such interface: %1").arg(interface));
            return all;
        }
        const QMetaObject* meta = adaptor->metaObject();
        // Starting at propertyOffset leaves out what QObject brings along; otherwise objectName
        // would be listed as a player property.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty p = meta->property(i);
            all.insert(QString::fromLatin1(p.name()), p.read(adaptor));
        }
        return all;
    }

    // Checks run from the outside in: the property exists, may be written, has the right type.
    // Only then does the setter run, and it may still refuse the value itself.
    void Set(const QString& interface, const QString& name, const QDBusVariant& value) {
        const auto found = property(interface, name);
        if (!found) return;
        const QMetaProperty& p = found->second;
        if (!p.isWritable()) {
            m_mpris->answerError(QDBusError::PropertyReadOnly, QStringLiteral("%1 cannot be set").arg(name));
            return;
        }
        QVariant given = value.variant();
        // Any number does for a number property: a caller that writes 1 for
        // full volume means 1.0.
        if (p.metaType() == QMetaType::fromType<double>() && isInteger(given.metaType())) given = given.toDouble();
        // The types must match exactly. Without this test QMetaProperty::write would try to
        // convert the value, and a string could end up as a number or a bool.
        if (given.metaType() != p.metaType()) {
            m_mpris->answerError(QDBusError::InvalidArgs,
                                 QStringLiteral("%1 takes a value of type '%2', not '%3'")
                                     .arg(name, signatureOf(p.metaType()), signatureOf(given)));
            return;
        }
        // The setters return nothing, so a refused value shows only in the error reply they send
        // through Mpris::refuse.
        p.write(found->first, given);
    }

private:
    // Bool is left out on purpose of the rule: `true` written to Volume is an error and not 1.0.
    static bool isInteger(QMetaType type) {
        switch (type.id()) {
        case QMetaType::UChar:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return true;
        default:
            return false;
        }
    }

    // Used for error texts only: double reads as "d". A type that QtDBus has no signature for is
    // shown by its C++ name.
    static QString signatureOf(QMetaType type) {
        const char* signature = QDBusMetaType::typeToSignature(type);
        return signature ? QString::fromLatin1(signature) : QString::fromLatin1(type.name());
    }

    // Arrays and structures can arrive still packed in a QDBusArgument, whose own type says
    // nothing useful, so the signature is taken from the content.
    static QString signatureOf(const QVariant& value) {
        if (value.metaType() == QMetaType::fromType<QDBusArgument>())
            return value.value<QDBusArgument>().currentSignature();
        if (value.metaType() == QMetaType::fromType<QDBusVariant>()) return QStringLiteral("v");
        return signatureOf(value.metaType());
    }

    // Finds the adaptor by the interface name in its class info, letter for letter. Every adaptor
    // in m_interfaces needs that entry.
    QDBusAbstractAdaptor* adaptorFor(const QString& interface) const {
        for (QDBusAbstractAdaptor* adaptor : m_interfaces) {
            const QMetaObject* meta = adaptor->metaObject();
            const char* name = meta->classInfo(meta->indexOfClassInfo("D-Bus Interface")).value();
            if (interface == QLatin1String(name)) return adaptor;
        }
        return nullptr;
    }

    // The adaptor and its property; an error answered when there is none. An
    // empty interface name looks in every interface, as the bus allows.
    std::optional<std::pair<QDBusAbstractAdaptor*, QMetaProperty>> property(const QString& interface,
                                                                            const QString& name) const {
        QList<QDBusAbstractAdaptor*> candidates;
        if (interface.isEmpty()) {
            candidates = m_interfaces;
        } else if (QDBusAbstractAdaptor* adaptor = adaptorFor(interface)) {
            candidates = {adaptor};
        } else {
            m_mpris->answerError(QDBusError::UnknownInterface, QStringLiteral("No such interface: %1").arg(interface));
            return std::nullopt;
        }
        // With an empty interface name the first adaptor that has the property wins, in the order
        // given to the constructor.
        for (QDBusAbstractAdaptor* adaptor : candidates) {
            const QMetaObject* meta = adaptor->metaObject();
            const int index = meta->indexOfProperty(name.toLatin1().constData());
            // One test for two cases: an unknown name has index -1, and an inherited one such as
            // objectName lies below the offset. Both go on to UnknownProperty.
            if (index >= meta->propertyOffset()) return std::pair{adaptor, meta->property(index)};
        }
        // The error is answered here, so callers just return on nullopt and must not send a second
        // one.
        m_mpris->answerError(QDBusError::UnknownProperty, QStringLiteral("No such property: %1").arg(name));
        return std::nullopt;
    }

    Mpris* m_mpris;
    QList<QDBusAbstractAdaptor*> m_interfaces;
};

// ---- Mpris ----------------------------------------------------------------------------------

Mpris::Mpris(ActionHandler onAction, QObject* parent, Clock clock)
    : QObject(parent), m_onAction(std::move(onAction)), m_clock(std::move(clock)), m_bus(QString()),
      m_player(new MprisPlayerAdaptor(this)) {
    // The adaptors are children of this object; registering it exports them.
    auto* root = new MprisRootAdaptor(this);
    // Gets the other two and therefore comes last; the order puts the root interface first in
    // lookups without an interface name.
    new MprisPropertiesAdaptor(this, {root, m_player});
    // Taken from the given clock, like the later times, so that positions are compared on one time
    // base even when a caller passes its own clock.
    m_state.positionAt = m_clock();
}

// The name goes before the object, so that clients do not find a player name with nothing behind
// it.
Mpris::~Mpris() {
    if (!m_bus.isConnected()) return;
    // The name is empty when the object was exported but no name could be taken.
    if (!m_service.isEmpty()) m_bus.interface()->unregisterService(m_service);
    m_bus.unregisterObject(QLatin1String(kMprisPath));
}

// Returns the service name taken, or an empty string when the bus is not connected, the export
// fails or no name is free.
QString Mpris::registerOn(QDBusConnection bus) {
    if (!bus.isConnected()) {
        qCWarning(lcMpris) << "no session bus: media keys and the sound menu will not see the player";
        return {};
    }
    // Exported before the name is requested, because clients start reading as soon as the name
    // appears.
    if (!bus.registerObject(QLatin1String(kMprisPath), this, QDBusConnection::ExportAdaptors)) {
        qCWarning(lcMpris) << "could not export the MPRIS object:" << bus.lastError().message();
        return {};
    }
    // Kept before a name is won: the object is exported by now, and the destructor needs the
    // connection to withdraw it.
    m_bus = bus;
    // A second player process (another user session on the same bus, or a
    // run beside an installed copy) takes a name of its own.
    for (const QString& name : {QString::fromLatin1(kMprisService),
                                QStringLiteral("%1.instance%2").arg(QLatin1String(kMprisService)).arg(::getpid())}) {
        // Not queueing makes the bus answer at once when the name is taken, so the loop can move
        // on to the next; process 4242 would get the name ending in ".instance4242". Refusing
        // replacement keeps a later process from taking the name over.
        const auto reply = bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                                            QDBusConnectionInterface::DontAllowReplacement);
        if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
            m_service = name;
            return name;
        }
    }
    qCWarning(lcMpris) << "could not take an MPRIS service name:" << bus.lastError().message();
    return {};
}

qint64 Mpris::positionUs() const { return positionAt(m_state, m_clock()); }

// Depends on the id alone, so a track keeps its path when its title or cover changes, and
// setPosition can recompute it to recognise the client's track.
QString Mpris::trackObjectPath() const {
    if (!m_state.track) return QLatin1String(kNoTrack);
    // Object paths allow only [A-Za-z0-9_]; the page's ids are paths and
    // addresses, so the path carries a digest of the id.
    const QByteArray digest =
        QCryptographicHash::hash(m_state.track->id.toUtf8(), QCryptographicHash::Sha1).toHex().left(24);
    return QLatin1String(kTrackPathPrefix) + QString::fromLatin1(digest);
}

// Builds the map afresh from the current track. Empty fields are left out, so a client can tell
// "unknown" from an empty text, while the track id is there even without a track.
QVariantMap Mpris::metadata() const {
    QVariantMap map;
    // Wrapped so that it travels as an object path; a plain QString would go out as a string,
    // which is another D-Bus type.
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackObjectPath())));
    if (!m_state.track) return map;
    const MprisTrack& track = *m_state.track;
    if (!track.title.isEmpty()) map.insert(QStringLiteral("xesam:title"), track.title);
    // MPRIS defines the artist as a list, so the single text goes in as a list of one.
    if (!track.artist.isEmpty()) map.insert(QStringLiteral("xesam:artist"), QStringList{track.artist});
    if (!track.album.isEmpty()) map.insert(QStringLiteral("xesam:album"), track.album);
    if (track.lengthUs > 0) map.insert(QStringLiteral("mpris:length"), static_cast<qlonglong>(track.lengthUs));
    if (!track.path.isEmpty()) {
        const QUrl url = isStream(track.path) ? QUrl(track.path) : QUrl::fromLocalFile(track.path);
        map.insert(QStringLiteral("xesam:url"), url.toString(QUrl::FullyEncoded));
    }
    if (!track.artPath.isEmpty())
        map.insert(QStringLiteral("mpris:artUrl"), QUrl::fromLocalFile(track.artPath).toString(QUrl::FullyEncoded));
    return map;
}

QString Mpris::playbackStatus() const {
    switch (m_state.status) {
    case MprisState::Status::Playing:
        return QStringLiteral("Playing");
    case MprisState::Status::Paused:
        return QStringLiteral("Paused");
    case MprisState::Status::Stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

// Four modes map onto the three MPRIS knows, so the way back is ambiguous: "Playlist" may stand
// for All or Folder, which requestLoopStatus has to sort out.
QString Mpris::loopStatus() const {
    switch (m_state.repeat) {
    case Repeat::Off:
        return QStringLiteral("None");
    case Repeat::One:
        return QStringLiteral("Track");
    // Repeating the current folder is the nearest to repeating a playlist.
    case Repeat::All:
    case Repeat::Folder:
        return QStringLiteral("Playlist");
    }
    return QStringLiteral("None");
}

// A snapshot read through the adaptor from the stored state. setState takes one before and one
// after it replaces m_state and sends the entries that differ, so a property missing here would
// change without notice.
QVariantMap Mpris::playerProperties() const {
    // Metadata is not in here: setState compares the track records instead
    // of the maps built from them.
    return {
        {QStringLiteral("PlaybackStatus"), m_player->playbackStatus()},
        {QStringLiteral("LoopStatus"), m_player->loopStatus()},
        {QStringLiteral("Rate"), m_player->rate()},
        {QStringLiteral("Shuffle"), m_player->shuffle()},
        {QStringLiteral("Volume"), m_player->volume()},
        {QStringLiteral("CanGoNext"), m_player->canGoNext()},
        {QStringLiteral("CanGoPrevious"), m_player->canGoPrevious()},
        {QStringLiteral("CanPlay"), m_player->canPlay()},
        {QStringLiteral("CanPause"), m_player->canPause()},
        {QStringLiteral("CanSeek"), m_player->canSeek()},
    };
}

// Everything that describes the old state is worked out before m_state is replaced, and the
// signals go out after, so that a client reading back on a signal gets the new values.
void Mpris::setState(const MprisState& incoming) {
    MprisState state = incoming;
    // The cover found for this file stays with it.
    const bool needsCover =
        state.track && state.track->artPath.isEmpty() && !isStream(state.track->path) && !state.track->path.isEmpty();
    // Both id and path are in the key, so the same entry with another file is looked up again.
    const QString coverKey = state.track ? state.track->id + u'\n' + state.track->path : QString();
    // The page may leave the art empty in each message; filling it in before the comparison keeps
    // that from looking like a lost cover. The path is still empty while a lookup runs or when
    // none was found.
    if (needsCover && coverKey == m_coverFor) state.track->artPath = m_coverPath;

    const QVariantMap before = playerProperties();
    const bool trackChanged = !sameTrack(m_state.track, state.track);
    const bool sameEntry = m_state.track && state.track && m_state.track->id == state.track->id;
    // Where the old state would be by the time of the new report. From 10 s at rate 1, a report 5
    // s later is expected at 15 s: 15.4 s counts as playing on, 20 s as a jump.
    const qint64 expected = positionAt(m_state, state.positionAt);
    m_state = state;
    // Has to follow the assignment, as lookUpCover reads the track from m_state. The key test
    // starts one lookup and not one per state message.
    if (needsCover && coverKey != m_coverFor) lookUpCover();

    QVariantMap changed;
    const QVariantMap after = playerProperties();
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (before.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
    if (trackChanged) changed.insert(QStringLiteral("Metadata"), metadata());
    if (!changed.isEmpty()) emitPropertiesChanged(kPlayerInterface, changed);

    // Playback moved other than by playing on: tell clients, which otherwise
    // extrapolate the position they last read.
    if (sameEntry && (state.seeked || std::llabs(state.positionUs - expected) > kJumpToleranceUs))
        emit m_player->Seeked(state.positionUs);
}

// Needs a current track. Runs the lookup on a pool thread and hands the result to coverFound back
// on this object's thread.
void Mpris::lookUpCover() {
    const QString trackId = m_state.track->id;
    const QString audioPath = m_state.track->path;
    // Set before the lookup starts and kept when it finds nothing, so the following state messages
    // for the same track do not start it again.
    m_coverFor = trackId + u'\n' + audioPath;
    m_coverPath.clear();
    if (!m_coverLookup) return;
    // The watcher is this object's child: a lookup that ends after this
    // object is gone reaches nobody.
    auto* watcher = new QFutureWatcher<QString>(this);
    // Connected before setFuture, so that a lookup that ends quickly is not missed. The ids are
    // copied because m_state may hold another track by then.
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, trackId, audioPath] {
        // Deferred, since the watcher is still emitting the signal that runs this code.
        watcher->deleteLater();
        const QString cover = watcher->result();
        if (!cover.isEmpty()) coverFound(trackId, audioPath, cover);
    });
    // Captures copies and not `this`, because the work may outlast this object. The lookup
    // function itself must be fit to run off the main thread.
    watcher->setFuture(QtConcurrent::run([lookup = m_coverLookup, audioPath] { return lookup(audioPath); }));
}

void Mpris::coverFound(const QString& trackId, const QString& audioPath, const QString& coverPath) {
    // Drops a late answer: if track A's lookup ends after B's has started, m_coverFor names B and
    // A's cover must not be stored for it.
    if (m_coverFor != trackId + u'\n' + audioPath) return;
    m_coverPath = coverPath;
    // The key can still match when playback has stopped or moved to a track that needed no lookup.
    // The cover is then remembered for a return to the track but not announced.
    if (!m_state.track || m_state.track->id != trackId || m_state.track->path != audioPath ||
        !m_state.track->artPath.isEmpty())
        return;
    m_state.track->artPath = coverPath;
    // Announced directly, as no state message is involved. The next setState fills in the same
    // cover and so sees no change.
    emitPropertiesChanged(kPlayerInterface, {{QStringLiteral("Metadata"), metadata()}});
}

// A message that cannot be read is logged and the previous state stays in force.
void Mpris::setStateJson(const QString& json) {
    QString error;
    if (const auto state = parseMprisState(json, m_clock(), &error))
        setState(*state);
    else
        qCWarning(lcMpris) << error;
}

// The signal is built by hand because QtDBus does not send PropertiesChanged by itself when an
// adaptor's values change.
void Mpris::emitPropertiesChanged(const char* interface, const QVariantMap& changed) {
    if (!m_bus.isConnected()) return;
    QDBusMessage signal =
        QDBusMessage::createSignal(QLatin1String(kMprisPath), QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // The last list is for properties named without a value; it stays empty because the new values
    // are sent along.
    signal << QString::fromLatin1(interface) << changed << QStringList{};
    m_bus.send(signal);
}

// The one way out for commands; without a handler they are dropped silently.
void Mpris::request(const MprisAction& action) {
    if (m_onAction) m_onAction(action);
}

void Mpris::seekBy(qint64 offsetUs) {
    // canSeekNow must imply that there is a track, since the code below reads it without another
    // test.
    if (!canSeekNow()) return;
    // Seeking past the end moves to the next track, as the interface says.
    const qint64 length = m_state.track->lengthUs;
    // At 170 s of a 180 s track, an offset of +15 s gives 185 s and becomes Next. With an unknown
    // length the offset is passed on as it is.
    if (length > 0 && positionUs() + offsetUs > length) {
        request({MprisAction::Kind::Next});
        return;
    }
    MprisAction action{MprisAction::Kind::Seek};
    // Microseconds on the bus, seconds for the page. The offset may be negative and is not limited
    // at the start of the track here.
    action.number = static_cast<double>(offsetUs) / 1e6;
    request(action);
}

void Mpris::setPosition(const QString& trackPath, qint64 positionUs) {
    // A request for a track that is no longer current, or for a place outside
    // the track, is ignored, as the interface says.
    if (positionUs < 0) return refuse(QStringLiteral("The position must not be negative: %1").arg(positionUs));
    // Comparing the whole path also rejects requests made for the previous track, which a client
    // may send just as the track changes.
    if (!canSeekNow() || trackPath != trackObjectPath()) return;
    const qint64 length = m_state.track->lengthUs;
    if (length > 0 && positionUs > length) return;
    // Carries the page's own id in the path field, not the object path the client sent; 90500000
    // becomes 90.5 seconds.
    request({MprisAction::Kind::SetPosition, static_cast<double>(positionUs) / 1e6, false, m_state.track->id});
}

void Mpris::refuse(const QString& error) { answerError(QDBusError::InvalidArgs, error); }

// Logs in any case, but replies only while a bus call is being handled, since the same methods can
// be called from within the program. The error takes the place of the normal reply, so callers
// return right after it.
void Mpris::answerError(QDBusError::ErrorType type, const QString& error) {
    qCInfo(lcMpris) << error;
    if (calledFromDBus()) sendErrorReply(type, error);
}

// Tries the address as a stream first, then as a local file. Files must exist and be of a kind the
// player opens before the page hears of them; each refusal goes back to the caller as InvalidArgs.
void Mpris::openUri(const QString& uri) {
    // A live stream goes to the page as its address; the web engine fetches it.
    if (const auto stream = streamAddress(uri)) {
        request({MprisAction::Kind::Open, 0, false, *stream});
        return;
    }
    // Strict mode rejects a malformed address where the default mode would try to repair it.
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile()) {
        refuse(QStringLiteral("Only file:, http: and https: addresses can be opened: %1").arg(uri));
        return;
    }
    // The path as a path text (local_paths.h): escaped bytes such as %E9
    // that are not UTF-8 name the file they name on disk.
    const auto local = pathTextFromFileUrl(uri);
    // The toLocalFile fallback serves only the error text: without `local` the status below stays
    // empty and the request is refused.
    const QString path = local ? QDir::cleanPath(*local) : url.toLocalFile();
    // A relative path is not looked up, as it would depend on the working directory of the
    // process.
    const auto status = local && QDir::isAbsolutePath(path) ? statusOfPathText(path) : std::nullopt;
    if (!status) {
        refuse(QStringLiteral("No such file or folder: %1").arg(path));
        return;
    }
    // What the player opens: a folder, an audio file or a playlist. Any other
    // file (a document, a key) is not handed to the page.
    const QFileInfo name(path);
    // Lower-cased so that "LIST.M3U" counts as a playlist. Only the name is judged, the content is
    // not read here.
    const QString suffix = name.suffix().toLower();
    const bool playlist =
        suffix == QLatin1String("m3u") || suffix == QLatin1String("m3u8") || suffix == QLatin1String("json");
    using commands::platform::FileKind;
    // The kind is tested along with the name, so a pipe or device called "x.mp3" is refused, while
    // a folder passes whatever its name.
    if (status->kind != FileKind::Directory &&
        !(status->kind == FileKind::Regular &&
          (playlist || commands::isAudioFileName(name.fileName().toStdString())))) {
        refuse(QStringLiteral("Not an audio file, a playlist or a folder: %1").arg(path));
        return;
    }
    request({MprisAction::Kind::Open, 0, false, path});
}

void Mpris::requestVolume(double volume) {
    // Tested before the clamp, because std::clamp would hand a NaN through unchanged.
    if (!std::isfinite(volume)) return refuse(QStringLiteral("Volume must be a finite number"));
    MprisAction action{MprisAction::Kind::Volume};
    action.number = std::clamp(volume, kMinimumVolume, kMaximumVolume);
    request(action);
}

// A positive rate below kMinimumRate is raised to it; only 0 and negative values turn into Pause.
void Mpris::requestRate(double rate) {
    if (!std::isfinite(rate)) return refuse(QStringLiteral("Rate must be a finite number"));
    // A rate of 0 means "pause", as the interface says; others are held to
    // the player's range.
    if (rate <= 0) {
        request({MprisAction::Kind::Pause});
        return;
    }
    MprisAction action{MprisAction::Kind::Speed};
    action.number = std::clamp(rate, kMinimumRate, kMaximumRate);
    request(action);
}

// The reverse of loopStatus. Names must match exactly, and anything else is refused without a
// request.
void Mpris::requestLoopStatus(const QString& status) {
    MprisAction action{MprisAction::Kind::Repeat};
    if (status == QLatin1String("None"))
        action.repeat = Repeat::Off;
    else if (status == QLatin1String("Track"))
        action.repeat = Repeat::One;
    else if (status == QLatin1String("Playlist"))
        // Already repeating the folder counts as a playlist loop: no change.
        action.repeat = m_state.repeat == Repeat::Folder ? Repeat::Folder : Repeat::All;
    else
        return refuse(QStringLiteral("Unknown loop status: %1").arg(status));
    // Compared with the last state the page reported. "Playlist" while All or Folder is on
    // therefore sends nothing, and a folder loop is not widened to the whole list.
    if (action.repeat != m_state.repeat) request(action);
}

}  // namespace tunova::shell

#include "mpris.moc"
