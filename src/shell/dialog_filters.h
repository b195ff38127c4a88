#pragma once
// File-dialog filters as the page describes them ([{name, extensions}]) turned
// into Qt's filter syntax. Pure, so the quoting rules are tested directly.

#include <QJsonValue>
#include <QString>

namespace tunova::shell {

// "Audio (*.mp3 *.ogg);;All (*)". Extensions may carry a leading dot; ones
// with spaces or parentheses (which would break Qt's syntax) are dropped, and
// a filter left without extensions is left out.
QString dialogFilterString(const QJsonValue& filters);

// The first extension of the first usable filter ("json"), for the save
// dialog's default suffix; empty if there is none or it is "*".
QString firstFilterExtension(const QJsonValue& filters);

// The first extension of one filter in Qt's syntax ("M3U Playlist (*.m3u8
// *.m3u)" gives "m3u8"), so a save dialog's default suffix follows the filter
// the user picks; empty for "*" or a filter without patterns.
QString nameFilterExtension(const QString& nameFilter);

// The save dialog's file name after the user picks the filter `nameFilter`
// among `filters`: a name that ends in the extension of another offered
// format ("Evening.json" when M3U is picked) takes the picked filter's first
// extension ("Evening.m3u8"), so the name in the box names the format that
// will be written. Any other name (no extension, one of the picked filter's,
// one no filter offers) is left as the user wrote it.
QString fileNameForFilter(const QString& fileName, const QJsonValue& filters, const QString& nameFilter);

}  // namespace tunova::shell
