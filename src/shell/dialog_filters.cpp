/*
 * Translates between the page's filter list and Qt's filter strings in both directions.
 * cleanExtensions is the shared gate: the functions that read the page's list see only extensions
 * it lets through, so the filters shown, the default suffix and the renaming agree on what is
 * usable. nameFilterExtension reads an extension back out of a Qt filter, and fileNameForFilter
 * compares it with the list to decide whether a name changes.
 */
#include "dialog_filters.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

namespace tunova::shell {

namespace {

// Strips outer spaces and one leading dot, so ".mp3" gives "mp3". A value that is not a string
// reads as empty and is dropped, as is a bare ".".
QStringList cleanExtensions(const QJsonObject& filter) {
    static const QRegularExpression unsafe(QStringLiteral("[\\s();]"));
    QStringList out;
    for (const QJsonValue& ext : filter.value(QStringLiteral("extensions")).toArray()) {
        QString e = ext.toString().trimmed();
        if (e.startsWith(QLatin1Char('.'))) e.remove(0, 1);
        if (e.isEmpty() || e.contains(unsafe)) continue;
        out << e;
    }
    return out;
}

}  // namespace

QString dialogFilterString(const QJsonValue& filters) {
    QStringList parts;
    for (const QJsonValue& entry : filters.toArray()) {
        const QJsonObject filter = entry.toObject();
        QStringList patterns;
        // "*" stays as it is, because "*.*" could leave out names without a dot.
        for (const QString& e : cleanExtensions(filter))
            patterns << (e == QLatin1String("*") ? QStringLiteral("*") : QStringLiteral("*.") + e);
        if (patterns.isEmpty()) continue;
        QString name = filter.value(QStringLiteral("name")).toString();
        // In Qt's syntax parentheses enclose the patterns and ";;" separates filters, so these
        // characters in a name would split it wrongly.
        name.remove(QLatin1Char('(')).remove(QLatin1Char(')')).remove(QLatin1Char(';'));
        name = name.trimmed();
        if (name.isEmpty()) name = patterns.join(QLatin1Char(' '));
        // Both values go into one arg call: chained calls would replace a "%2" that the name
        // itself contains.
        parts << QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')));
    }
    return parts.join(QStringLiteral(";;"));
}

QString firstFilterExtension(const QJsonValue& filters) {
    for (const QJsonValue& entry : filters.toArray()) {
        const QStringList extensions = cleanExtensions(entry.toObject());
        if (extensions.isEmpty()) continue;
        // A "*" in the first usable filter ends the search; later filters are not asked for a
        // suffix.
        return extensions.front() == QLatin1String("*") ? QString() : extensions.front();
    }
    return {};
}

QString nameFilterExtension(const QString& nameFilter) {
    // The dot must follow the first star directly, so "All (*)" does not match.
    static const QRegularExpression firstPattern(QStringLiteral("\\(\\s*\\*\\.([^\\s)]+)"));
    const QRegularExpressionMatch match = firstPattern.match(nameFilter);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString fileNameForFilter(const QString& fileName, const QJsonValue& filters, const QString& nameFilter) {
    const QString picked = nameFilterExtension(nameFilter);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot at index 0, as in ".hidden", starts the name rather than an extension, and -1 means
    // there is no dot.
    if (picked.isEmpty() || dot <= 0) return fileName;
    const QString suffix = fileName.mid(dot + 1);
    bool ofAnotherFormat = false;
    for (const QJsonValue& entry : filters.toArray()) {
        const QStringList extensions = cleanExtensions(entry.toObject());
        if (!extensions.contains(suffix, Qt::CaseInsensitive)) continue;
        // The picked filter is the one its first extension names.
        if (extensions.front() == picked) return fileName;
        // The search goes on, because a later filter may be the picked one and hold the same
        // suffix, which leaves the name alone.
        ofAnotherFormat = true;
    }
    // For "Evening.json" the dot is at 7, so the first 8 characters, "Evening.", are kept and
    // "m3u8" is added.
    return ofAnotherFormat ? fileName.left(dot + 1) + picked : fileName;
}

}  // namespace tunova::shell
