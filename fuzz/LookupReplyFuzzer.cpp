// Whatever a lookup service sends: the decoder gives a record or a failure, never a crash, and
// a record it gives holds only texts that were strings in the reply.
#include "externaladdress/IPAddress.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<IPAddress> record = decodeLookupReply(body);
    if (!record) {
        return 0;
    }
    // Success only for an object; every filled field is a string member of it.
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    const std::pair<const char*, const std::optional<QString>*> fields[] = {
        {"ip", &record->ip},
        {"city", &record->city},
        {"country", &record->country},
        {"organisation", &record->organisation}};
    for (const auto& [name, field] : fields) {
        const QJsonValue value = object.value(QLatin1String(name));
        if (field->has_value() != value.isString() ||
            (value.isString() && **field != value.toString())) {
            std::abort();
        }
    }
    return 0;
}
