// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/HttpClient.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>

// What the main program and tarnwick-fetch say to each other (fetch/FetchRequest.h and
// fetch/Answer.h hold the other side).

struct FetchRequestValues {
    QByteArray url;
    IpFamily family = IpFamily::Any;
    QByteArray acceptEncoding;
    QByteArray acceptLanguage;
    QByteArray userAgent;
    QString caFile;
    QString caPath;
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds stallTimeout{60000};
    std::chrono::milliseconds totalTimeout{120000};
    qint64 maxBodySize = qint64(1) << 20;
};

// The request as "<key> <value>" lines. A value cannot hold a line break: each would start a
// line (or a header) of its own, so they become spaces.
QByteArray fetchRequestText(const FetchRequestValues& values);

// The most the answer's lines take besides the body.
constexpr qint64 kFetchAnswerHeadAllowance = 4096;

// The reply an answer holds; nothing, with *why set, unless the output is one well-formed
// answer with a body of at most maxBodySize bytes and nothing after it.
std::optional<HttpReply> parseFetchAnswer(const QByteArray& output, qint64 maxBodySize,
                                          QString* why);
