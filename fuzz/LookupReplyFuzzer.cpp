// Whatever a lookup service sends: the decoder gives a record or a failure, never a crash; a
// record it gives holds an address only where the reply's ip is one, and otherwise only texts
// that were strings in the reply, cleaned for display.
#include "externaladdress/AddressText.h"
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
        if (field->has_value() != value.isString()) {
            std::abort();
        }
        if (!value.isString()) {
            continue;
        }
        const bool isIp = field == &record->ip;
        const QString expected =
            isIp ? value.toString() : addresstext::cleanedForDisplay(value.toString());
        if (**field != expected || (isIp && !addresstext::isNumericAddress(**field))) {
            std::abort();
        }
    }
    return 0;
}
