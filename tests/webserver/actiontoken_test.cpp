/*
 * Checks how action tokens get into pages and back out of requests, and how long they hold. The
 * first two tests run tables of pages and queries through the static helpers, which need no token
 * store. The others walk live TActionTokens objects through page sessions: PageSession hands out
 * an id and token, Valid then judges pairs of them, and the order of calls matters because a later
 * page may replace the session.
 */
#include "webserver/actiontoken.h"

#include "webserver/httprequest.h"

#include <gtest/gtest.h>

namespace {

// The field expected directly behind a form's opening tag, for the token t1 that the table's pages
// are given.
const QByteArray kHidden = "<input type=\"hidden\" name=\"Token\" value=\"t1\">";

TEST(ActionTokenTest, EveryActionLinkAndEveryFormToSubmitCarriesTheToken)
{
    const struct {
        QByteArray page;
        QByteArray withToken;
    } cases[] = {
        {"<A HREF=\"/Details?ClientNo=1&Action=2\"><area href=\"/Details?ClientNo=1&Action=3\">",
         "<A HREF=\"/Details?Token=t1&ClientNo=1&Action=2\"><area href=\"/Details?Token=t1&ClientNo=1&Action=3\">"},
        {"<form action=\"/Submit\"><input name=\"Client1.FPL0.E1\">", "<form action=\"/Submit\">" + kHidden + "<input name=\"Client1.FPL0.E1\">"},
        {"<FORM style=\"display:inline;\" ACTION=\"/Submit\"> x", "<FORM style=\"display:inline;\" ACTION=\"/Submit\">" + kHidden + " x"},
        {"<form action=\"/Submit\"></form><form action=\"/Submit\">",
         "<form action=\"/Submit\">" + kHidden + "</form><form action=\"/Submit\">" + kHidden},
        // Forms that go elsewhere, and what only looks like a form, stay as they are.
        {"<form action=\"https://example.org/\"><formular action=\"/Submit\">", "<form action=\"https://example.org/\"><formular action=\"/Submit\">"},
        {"<form action=\"/Submit\"", "<form action=\"/Submit\""},
        {"/Front?ClientNo=1", "/Front?ClientNo=1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TActionTokens::WithToken(c.page, "t1"), c.withToken) << c.page.toStdString();
}

TEST(ActionTokenTest, TheTokensPairLeavesTheQueryWhereverItStands)
{
    // The rest must keep its percent-encoding, so 5%25 stays 5%25. With Token=ab&Token=cd&x=1 the
    // first value, ab, is the answer, yet both pairs go and only x=1 is left.
    const struct {
        QByteArray query;
        std::optional<QByteArray> token;
        QByteArray rest;
    } cases[] = {
        {"Token=ab&Client1.FPL0.E1=5%25", "ab", "Client1.FPL0.E1=5%25"},
        {"Client1.FPL0.E1=5&token=ab", "ab", "Client1.FPL0.E1=5"},
        {"Client1.FPL0.E1=5", std::nullopt, "Client1.FPL0.E1=5"},
        {"Token=ab&Token=cd&x=1", "ab", "x=1"},
    };
    for (const auto& c : cases) {
        // TakeToken cuts the pair out of its argument, so it works on a copy and the table's query
        // stays whole for the failure message.
        QByteArray q = c.query;
        EXPECT_EQ(TActionTokens::TakeToken(q), c.token) << c.query.toStdString();
        EXPECT_EQ(q, c.rest) << c.query.toStdString();
    }
}

TEST(ActionTokenTest, ATokenFitsOnlyItsOwnSessionAndServerRun)
{
    TActionTokens tokens;
    const TActionTokens::TSession s = tokens.PageSession(std::nullopt);
    const TActionTokens::TSession other = tokens.PageSession(std::nullopt);
    EXPECT_TRUE(s.Fresh);
    EXPECT_NE(s.Id, other.Id);
    EXPECT_NE(s.Token, other.Token);
    EXPECT_TRUE(tokens.Valid(s.Id, s.Token));
    EXPECT_FALSE(tokens.Valid(other.Id, s.Token));
    EXPECT_FALSE(tokens.Valid(std::nullopt, s.Token));
    EXPECT_FALSE(tokens.Valid(s.Id, std::nullopt));
    EXPECT_FALSE(TActionTokens().Valid(s.Id, s.Token)) << "a restarted server knows no old token";
    // A page for a live session keeps it; a session the server never made is replaced.
    const TActionTokens::TSession again = tokens.PageSession(s.Id);
    EXPECT_FALSE(again.Fresh);
    EXPECT_EQ(again.Token, s.Token);
    // Has the length and characters of a real session id, so it is turned down for being unknown
    // and not for its form.
    const QByteArray made(32, 'a');
    EXPECT_NE(tokens.PageSession(made).Id, made);
    // Asked after PageSession has seen the made-up id: presenting an id must not register it.
    EXPECT_FALSE(tokens.Valid(made, s.Token));

    THttpRequest r;
    r.Headers = {{"Cookie", "a=1; tessel_session=" + s.Id + "; b=2"}};
    EXPECT_EQ(TActionTokens::SessionOf(r), s.Id);
    // A cookie cut to 10 characters counts as no session at all.
    r.Headers = {{"Cookie", "tessel_session=" + s.Id.left(10)}};
    EXPECT_EQ(TActionTokens::SessionOf(r), std::nullopt);
    EXPECT_TRUE(TActionTokens::CookieFor(s.Id).contains("; HttpOnly; SameSite=Strict"));
}

// A session in use is renewed after a while: the page then carries a new session and token, and
// the token of the pages before is refused. One unused for its lifetime is gone.
TEST(ActionTokenTest, SessionsAreRenewedAndExpire)
{
    // With a renewal time of 0 a session is due at its next page, while the normal lifetime keeps
    // expiry out of this half.
    TActionTokens renewing(0, TActionTokens::LifetimeMs);
    const TActionTokens::TSession first = renewing.PageSession(std::nullopt);
    const TActionTokens::TSession second = renewing.PageSession(first.Id);
    EXPECT_TRUE(second.Fresh);
    EXPECT_NE(second.Id, first.Id);
    EXPECT_FALSE(renewing.Valid(first.Id, first.Token));
    EXPECT_FALSE(renewing.Valid(second.Id, first.Token));
    EXPECT_TRUE(renewing.Valid(second.Id, second.Token)) << "an action does not renew its own session";

    // The reverse: normal renewal, but a lifetime of 0, so the session is over by the next call
    // without any waiting.
    TActionTokens expiring(TActionTokens::RenewMs, 0);
    const TActionTokens::TSession gone = expiring.PageSession(std::nullopt);
    EXPECT_FALSE(expiring.Valid(gone.Id, gone.Token));
    EXPECT_TRUE(expiring.PageSession(gone.Id).Fresh);
}

} // namespace
