// SPDX-License-Identifier: GPL-3.0-or-later
// The fetch program's answer as the main program reads it. Any bytes: a reply or a refusal,
// never a crash, and never a body over the cap. And what the fetch program writes (its own
// writer, fed from the same input) always reads back as what it said.
#include "fetch/Answer.h"
#include "fuzz/FuzzInput.h"
#include "platform/linux/http/FetchExchange.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr qint64 kCap = 4096;

// The answer writeAnswer puts on a stream, as bytes.
QByteArray written(const Answer& answer) {
    char* buffer = nullptr;
    std::size_t length = 0;
    std::FILE* stream = open_memstream(&buffer, &length);
    FUZZ_CHECK(stream != nullptr);
    FUZZ_CHECK(writeAnswer(stream, answer));
    std::fclose(stream);
    const QByteArray bytes(buffer, static_cast<qsizetype>(length));
    std::free(buffer);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray raw(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString why;
    const std::optional<HttpReply> read = parseFetchAnswer(raw, kCap, &why);
    FUZZ_CHECK(read.has_value() == why.isEmpty());
    if (read && read->body) {
        FUZZ_CHECK(read->body->size() <= kCap);
        FUZZ_CHECK(raw.endsWith(*read->body));
    }

    FuzzInput input(data, size);
    Answer answer;
    answer.status = input.u16() % 1000;
    answer.hasBody = input.flag();
    if (input.flag()) {
        answer.retryAfter = input.bytes(input.u16() % 160).toStdString();
    }
    const QByteArray text = input.bytes(input.u16() % (kCap + 64));
    (answer.hasBody ? answer.body : answer.error) = text.toStdString();
    const std::optional<HttpReply> back = parseFetchAnswer(written(answer), kCap, &why);
    if (answer.hasBody && qint64(answer.body.size()) > kCap) {
        FUZZ_CHECK(!back.has_value());
        return 0;
    }
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(back->statusCode == answer.status);
    FUZZ_CHECK(back->body.has_value() == answer.hasBody);
    // Passed on exactly when it can be, and then as it was.
    FUZZ_CHECK(back->retryAfter.has_value() == isRelayableRetryAfter(answer.retryAfter));
    if (back->retryAfter) {
        FUZZ_CHECK(back->retryAfter->toStdString() == answer.retryAfter);
    }
    if (answer.hasBody) {
        FUZZ_CHECK(*back->body == text);
    } else {
        // Line breaks and NULs travel as spaces; an empty reason still reads as one.
        FUZZ_CHECK(!back->error.isEmpty());
        FUZZ_CHECK(!back->error.contains(QLatin1Char('\n')));
    }
    return 0;
}
