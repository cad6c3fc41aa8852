#include "webserver/actiontoken.h"

#include "webserver/httprequest.h"

#include <gtest/gtest.h>

namespace {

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
        QByteArray q = c.query;
        EXPECT_EQ(TActionTokens::TakeToken(q), c.token) << c.query.toStdString();
        EXPECT_EQ(q, c.rest) << c.query.toStdString();
    }
}

TEST(ActionTokenTest, ATokenFitsOnlyItsOwnSessionAndServerRun)
{
    const TActionTokens tokens;
    const QByteArray session = TActionTokens::NewSession();
    const QByteArray other = TActionTokens::NewSession();
    EXPECT_NE(session, other);
    EXPECT_TRUE(tokens.Valid(session, tokens.TokenFor(session)));
    EXPECT_FALSE(tokens.Valid(other, tokens.TokenFor(session)));
    EXPECT_FALSE(tokens.Valid(std::nullopt, tokens.TokenFor(session)));
    EXPECT_FALSE(tokens.Valid(session, std::nullopt));
    EXPECT_FALSE(TActionTokens().Valid(session, tokens.TokenFor(session))) << "a restarted server knows no old token";

    THttpRequest r;
    r.Headers = {{"Cookie", "a=1; tessel_session=" + session + "; b=2"}};
    EXPECT_EQ(TActionTokens::SessionOf(r), session);
    r.Headers = {{"Cookie", "tessel_session=" + session.left(10)}};
    EXPECT_EQ(TActionTokens::SessionOf(r), std::nullopt);
    EXPECT_TRUE(TActionTokens::CookieFor(session).contains("; HttpOnly; SameSite=Lax"));
}

} // namespace
