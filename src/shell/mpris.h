#pragma once
// MPRIS 2 on the session bus (org.mpris.MediaPlayer2.tunova): the desktop's
// sound menu, media keys and tools such as playerctl see and steer the player
// through it.
//
// The page owns playback, so this side only mirrors what the page reports and
// hands requests back. The page sends its player state as JSON (below) a few
// times a second at most; every property that changed goes out in one
// PropertiesChanged signal, and a jump in the position emits Seeked. Position
// itself is computed when a client asks, from the last reported position, the
// time it was reported and the rate, so the page need not stream it. Bus calls
// and property writes become `MprisAction`s handed to one callback, which the
// application turns into "media-action" events for the page (or, for Raise and
// Quit, into window and application requests).
//
// The page's state message (all keys optional; missing ones take the default
// shown):
//
//   {
//     "status":   "stopped",          // "playing" | "paused" | "stopped"
//     "track":    null,               // or the current track:
//                 { "id":       "…",  //   the page's id of the entry (required)
//                   "title":    "",
//                   "artist":   "",
//                   "album":    "",
//                   "duration": 0,    //   seconds; 0 when unknown
//                   "path":     "",   //   absolute file path, or the http(s) address of a stream
//                   "art":      "" }, //   absolute path of a cover image file; when
//                                     //   absent the host writes the file's embedded
//                                     //   cover to its cache folder (setCoverLookup)
//     "position": 0,                  // seconds into the track when the message was sent
//     "volume":   1,                  // 0..1, what the player sounds at (0 while muted)
//     "speed":    1,                  // playback rate, 0.5..2.5
//     "shuffle":  false,
//     "repeat":   "off",              // "off" | "one" | "all" | "folder"
//     "canSeek":  true,               // false for a live stream
//     "seeked":   false               // true on the message that follows a jump
//   }
//
// A jump of more than a second against the expected position is also taken as
// a seek, so clients hear of ordinary jumps even from a page that never sets
// "seeked".
//
// The actions as the page receives them in "media-action" (see
// mprisActionPayload): "play", "pause", "play-pause", "stop", "next", "prev",
// {"action":"seek","offset":S} (relative, seconds),
// {"action":"set-position","position":S,"track":ID} (absolute, seconds, for
// the page's track ID: the page ignores it when another track is current by
// the time it arrives),
// {"action":"open","path":P} (a local file, or the http(s) address of a live
// stream, to add to the active queue and play), {"action":"volume","volume":V}, {"action":"speed","speed":R},
// {"action":"shuffle","shuffle":B}, {"action":"repeat","repeat":M}.

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>

namespace tunova::shell {

inline constexpr char kMprisService[] = "org.mpris.MediaPlayer2.tunova";
inline constexpr char kMprisPath[] = "/org/mpris/MediaPlayer2";
// The player's ranges of rate and volume: the page's speed and volume settings
// have the same ends (the page's settings tests compare them with these).
inline constexpr double kMinimumRate = 0.5;
inline constexpr double kMaximumRate = 2.5;
inline constexpr double kMinimumVolume = 0.0;
inline constexpr double kMaximumVolume = 1.0;

using MprisClock = std::chrono::steady_clock;

enum class Repeat { Off, One, All, Folder };

struct MprisTrack {
    QString id;
    QString title;
    QString artist;
    QString album;
    qint64 lengthUs = 0;  // 0: unknown
    QString path;         // local path or stream address
    QString artPath;
};

// The page's player state as the host keeps it.
struct MprisState {
    enum class Status { Stopped, Playing, Paused };
    Status status = Status::Stopped;
    std::optional<MprisTrack> track;
    qint64 positionUs = 0;
    MprisClock::time_point positionAt{};  // when positionUs was true
    double volume = 1.0;
    double rate = 1.0;
    bool shuffle = false;
    Repeat repeat = Repeat::Off;
    bool canSeek = true;
    bool seeked = false;
};

// Reads the page's state message (shape above), stamping the position with
// `receivedAt`. Out-of-range numbers are clamped; an unknown enum value keeps
// the default. Returns nullopt, with the reason in `error`, when the text is
// not a JSON object or "track" has no id.
std::optional<MprisState> parseMprisState(const QString& json, MprisClock::time_point receivedAt,
                                          QString* error = nullptr);

struct MprisAction {
    enum class Kind {
        Play,
        Pause,
        PlayPause,
        Stop,
        Next,
        Previous,
        Seek,         // seconds: relative offset
        SetPosition,  // seconds: absolute position; path: the page's id of the track
        Open,         // path
        Volume,       // number
        Speed,        // number
        Shuffle,      // flag
        Repeat,       // repeat
        Raise,
        Quit,
    };
    // Not explicit: `request({Kind::Play})` reads as what it is.
    MprisAction(Kind k, double n = 0, bool f = false, QString p = {}, Repeat r = Repeat::Off)
        : kind(k), number(n), flag(f), path(std::move(p)), repeat(r) {}

    Kind kind;
    double number;
    bool flag;
    QString path;
    Repeat repeat;

    bool operator==(const MprisAction&) const = default;
};

// The "media-action" payload (JSON text) for an action the page carries out;
// empty for Raise and Quit, which are the host's own.
QString mprisActionPayload(const MprisAction& action);

class MprisPlayerAdaptor;

// Calls on the adaptors run with this object as their D-Bus context, which
// is how a refused request gets its error reply.
class Mpris final : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    using ActionHandler = std::function<void(const MprisAction&)>;
    using Clock = std::function<MprisClock::time_point()>;

    // `clock` is replaceable so tests can move time by hand.
    explicit Mpris(ActionHandler onAction, QObject* parent = nullptr, Clock clock = MprisClock::now);
    ~Mpris() override;

    // Exports the object and takes the service name on `bus`. When another
    // player instance holds the name, takes "<name>.instance<pid>" instead,
    // as the interface asks. Returns the name taken, or an empty string (with
    // a warning logged) when the bus is not reachable. The name and the
    // object are given back when this object goes.
    QString registerOn(QDBusConnection bus);

    // Finds a cover image file for a local audio file (cachedCoverFile);
    // called on a worker thread for each new track that the page sends
    // without "art". Its answer, if the track is still current, becomes the
    // track's mpris:artUrl.
    using CoverLookup = std::function<QString(const QString& audioPath)>;
    void setCoverLookup(CoverLookup lookup) { m_coverLookup = std::move(lookup); }

    // Takes the page's new state: emits PropertiesChanged for what changed
    // and Seeked after a jump.
    void setState(const MprisState& state);
    // The same from the page's JSON message; malformed messages are logged
    // and dropped.
    void setStateJson(const QString& json);

    const MprisState& state() const { return m_state; }
    // The current position in microseconds, advanced by the time since it was
    // reported while playing, and never past a known length.
    qint64 positionUs() const;
    // The object path naming the current track (the "no track" path when
    // there is none).
    QString trackObjectPath() const;

    // Properties of the two interfaces as their adaptors expose them.
    QVariantMap metadata() const;
    QString playbackStatus() const;
    QString loopStatus() const;
    bool hasTrack() const { return m_state.track.has_value(); }

    // Bus requests, called by the adaptors.
    void request(const MprisAction& action);
    void seekBy(qint64 offsetUs);
    void setPosition(const QString& trackPath, qint64 positionUs);
    // A bus caller whose `uri` is neither a folder, an audio file or a
    // playlist that exists nor a stream address (stream_address.h) gets an
    // InvalidArgs error, as does one that sets a position before the start,
    // a volume or rate that is not a finite number or an unknown loop status.
    void openUri(const QString& uri);
    void requestVolume(double volume);
    void requestRate(double rate);
    void requestLoopStatus(const QString& status);

    // Logs `error` and, for a call from the bus, answers it with an error
    // of that type instead of the call's reply.
    void answerError(QDBusError::ErrorType type, const QString& error);

private:
    // answerError with InvalidArgs.
    void refuse(const QString& error);
    bool canSeekNow() const { return m_state.track.has_value() && m_state.canSeek; }
    void emitPropertiesChanged(const char* interface, const QVariantMap& changed);
    QVariantMap playerProperties() const;

    void lookUpCover();
    void coverFound(const QString& trackId, const QString& audioPath, const QString& coverPath);

    ActionHandler m_onAction;
    Clock m_clock;
    CoverLookup m_coverLookup;
    // The cover found for the current track, kept across the page's updates
    // (which do not carry it).
    QString m_coverFor;
    QString m_coverPath;
    MprisState m_state;
    QDBusConnection m_bus;
    QString m_service;
    MprisPlayerAdaptor* m_player;
};

}  // namespace tunova::shell
