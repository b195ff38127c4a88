// Large command answers kept for the page to fetch by address: each once,
// under a token nobody can guess, and only the latest few.

#include "shell/addresses.h"
#include "shell/answer_store.h"

#include <gtest/gtest.h>

#include <QSet>

using tunova::shell::Address;
using tunova::shell::AddressKind;
using tunova::shell::answerAddress;
using tunova::shell::AnswerStore;
using tunova::shell::parseAddress;

namespace {

TEST(AnswerStore, AnAnswerIsFetchedOnceByItsAddress) {
    AnswerStore store;
    const QString token = store.put("{\"tracks\":[]}");
    const Address address = parseAddress(answerAddress(token));
    ASSERT_EQ(address.kind, AddressKind::Answer);
    EXPECT_EQ(store.take(address.path), QByteArray("{\"tracks\":[]}"));
    EXPECT_EQ(store.take(address.path), std::nullopt);
}

TEST(AnswerStore, TokensDifferAndOnlyTheLatestAnswersAreKept) {
    AnswerStore store;
    QStringList tokens;
    for (std::size_t i = 0; i < AnswerStore::kKept + 2; ++i) tokens << store.put(QByteArray::number(qulonglong(i)));
    EXPECT_EQ(QSet<QString>(tokens.begin(), tokens.end()).size(), tokens.size());
    EXPECT_EQ(store.take(tokens[0]), std::nullopt);
    EXPECT_EQ(store.take(tokens[1]), std::nullopt);
    EXPECT_EQ(store.take(tokens.last()), QByteArray::number(qulonglong(AnswerStore::kKept + 1)));
}

TEST(AnswerStore, OnlyWellFormedTokensAreAnswerAddresses) {
    const QString good(32, QLatin1Char('a'));
    EXPECT_EQ(parseAddress(answerAddress(good)).kind, AddressKind::Answer);
    for (const QString& bad : {QString(31, QLatin1Char('a')), QString(33, QLatin1Char('a')),
                               QString(32, QLatin1Char('G')), QStringLiteral("../index.html"), QString()})
        EXPECT_EQ(parseAddress(answerAddress(bad)).kind, AddressKind::Invalid) << bad.toStdString();
}

}  // namespace
