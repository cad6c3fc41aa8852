#pragma once
// Why a connection or a server failed, in the program's language. Qt's socket texts are English
// (or the system's language); the reason is taken from Qt's error kind, which is sure where a text
// is not, and said from our table.

#include "platform/curlsession.h"

#include <QAbstractSocket>
#include <QString>

// The reason for a socket or server error of kind Art. Qt puts several causes under
// NetworkError; its text Grund, where given, tells an unreachable network or host apart. A kind
// the table does not know gives the general network reason, never the foreign text.
QString NetzFehlerGrund(QAbstractSocket::SocketError Art, const QString& Grund = QString());
// The reason for a transfer that failed (mail, HTTPS), from its kind of failure and libcurl's
// result code; the code of an unusual failure stands after the general reason.
QString UebertragungsFehlerGrund(const platform::CurlResult& Ergebnis);
// A socket's or server's last error: anything with error() or serverError() and errorString().
template <typename Socket> QString NetzFehlerGrund(const Socket& S)
{
    if constexpr (requires { S.serverError(); })
        return NetzFehlerGrund(QAbstractSocket::SocketError(int(S.serverError())), S.errorString());
    else
        return NetzFehlerGrund(QAbstractSocket::SocketError(int(S.error())), S.errorString());
}
