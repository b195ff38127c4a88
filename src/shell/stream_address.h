#pragma once
// Live streams' addresses as they come from outside the page: the command
// line, a later start's hand-off and the media controls' OpenUri. Qt Core
// only, so the command line, the single-instance socket and MPRIS share one
// rule without pulling in the rest of the shell.

#include <QString>
#include <optional>

namespace tunova::shell {

// An absolute http or https address with a host, without a user name or
// password, with no white space or control characters, returned in its
// encoded form (which the web engine fetches itself); nullopt for anything
// else (file:, other schemes, relative or broken text). The text never
// becomes a local path.
std::optional<QString> streamAddress(const QString& text);

}  // namespace tunova::shell
