// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/http/FetchExchange.h"

#include <algorithm>

namespace {

QByteArray oneLine(QByteArray value) {
    for (char& c : value) {
        if (c == '\r' || c == '\n' || c == '\0') {
            c = ' ';
        }
    }
    return value;
}

// The next line of output from *at on, without its line break; nothing when none ends.
std::optional<QByteArray> takeLine(const QByteArray& output, qsizetype* at) {
    const qsizetype end = output.indexOf('\n', *at);
    if (end < 0) {
        return std::nullopt;
    }
    QByteArray line = output.mid(*at, end - *at);
    *at = end + 1;
    return line;
}

// Digits only: no sign, no spaces, nothing toInt() would let pass.
std::optional<qint64> number(const QByteArray& text, qint64 max) {
    if (text.isEmpty() || text.size() > 18 ||
        !std::all_of(text.cbegin(), text.cend(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const qint64 value = text.toLongLong();
    return value <= max ? std::optional(value) : std::nullopt;
}

// Printable ASCII, no spaces at its ends, at most 128 bytes: what the fetch program passes on.
bool isRetryAfterValue(const QByteArray& value) {
    return !value.isEmpty() && value.size() <= 128 && value.front() != ' ' && value.back() != ' ' &&
           std::all_of(value.cbegin(), value.cend(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

}  // namespace

QByteArray fetchRequestText(const FetchRequestValues& values) {
    QByteArray text;
    const auto add = [&text](const char* key, const QByteArray& value) {
        text += key;
        text += ' ';
        text += oneLine(value);
        text += '\n';
    };
    add("url", values.url);
    switch (values.family) {
        case IpFamily::Any:
            break;
        case IpFamily::IPv4:
            add("ip-family", "ipv4");
            break;
        case IpFamily::IPv6:
            add("ip-family", "ipv6");
            break;
    }
    add("accept-encoding", values.acceptEncoding);
    add("accept-language", values.acceptLanguage);
    add("user-agent", values.userAgent);
    if (!values.caFile.isEmpty()) {
        add("ca-file", values.caFile.toLocal8Bit());
    }
    if (!values.caPath.isEmpty()) {
        add("ca-path", values.caPath.toLocal8Bit());
    }
    add("connect-timeout-ms", QByteArray::number(qMax<qint64>(1, values.connectTimeout.count())));
    add("stall-timeout-ms", QByteArray::number(qMax<qint64>(1, values.stallTimeout.count())));
    add("total-timeout-ms", QByteArray::number(qMax<qint64>(1, values.totalTimeout.count())));
    add("max-body-size", QByteArray::number(values.maxBodySize));
    return text;
}

std::optional<HttpReply> parseFetchAnswer(const QByteArray& output, qint64 maxBodySize,
                                          QString* why) {
    qsizetype at = 0;
    if (takeLine(output, &at) != QByteArray("tarnwick-fetch 1")) {
        *why = QStringLiteral("it does not start as an answer");
        return std::nullopt;
    }
    const std::optional<QByteArray> statusLine = takeLine(output, &at);
    const std::optional<qint64> status = statusLine && statusLine->startsWith("status ")
                                             ? number(statusLine->mid(7), 999)
                                             : std::nullopt;
    if (!status) {
        *why = QStringLiteral("it has no status line");
        return std::nullopt;
    }
    HttpReply reply;
    reply.statusCode = int(*status);
    std::optional<QByteArray> line = takeLine(output, &at);
    if (line && line->startsWith("retry-after ")) {
        const QByteArray value = line->mid(12);
        if (!isRetryAfterValue(value)) {
            *why = QStringLiteral("its retry-after line holds no usable value");
            return std::nullopt;
        }
        reply.retryAfter = QString::fromLatin1(value);
        line = takeLine(output, &at);
    }
    if (line && line->startsWith("error ")) {
        if (at != output.size()) {
            *why = QStringLiteral("something follows its error line");
            return std::nullopt;
        }
        reply.error = QString::fromUtf8(line->mid(6));
        if (reply.error.isEmpty()) {
            reply.error = QStringLiteral("the fetch program gave no reason");
        }
        return reply;
    }
    const std::optional<qint64> length =
        line && line->startsWith("body ") ? number(line->mid(5), maxBodySize) : std::nullopt;
    if (!length) {
        *why = QStringLiteral("it has neither an error nor a body of at most %1 bytes")
                   .arg(maxBodySize);
        return std::nullopt;
    }
    if (output.size() - at != *length) {
        *why = QStringLiteral("its body has %1 bytes where it announced %2")
                   .arg(output.size() - at)
                   .arg(*length);
        return std::nullopt;
    }
    reply.body = output.mid(at);
    return reply;
}
