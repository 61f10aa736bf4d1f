// SPDX-License-Identifier: GPL-3.0-or-later
// Services as data: the services file's entries, the built-in list and the order they are tried.
#include "externaladdress/LookupService.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

namespace {

// Follows service descriptions from JSON text to the ordered list of services. parseLookupServices
// turns an array into services plus a line for each entry left out, decodeServiceReply reads a
// reply by the paths of a parsed service, and lookupServicesInOrder joins the user's services with
// the built-in ones. Two kinds of failure are kept apart: text that is no array gives an error and
// no list, while an invalid entry costs just that entry. This valid entry is the one that tests
// wrap in brackets or set around an invalid one.
const QByteArray kGood =
    R"({"name":"Mine","url":"https://lookup.example.org/json","fields":{"ip":"addr","organisation":"net.holder","city":"where.city"},"family":"ipv4"})";

// Keeps the order of the services, so one comparison of the result checks order, number and names
// together.
QStringList names(const QList<LookupService>& services) {
    QStringList list;
    for (const LookupService& service : services) {
        list.append(service.name);
    }
    return list;
}

TEST(LookupServiceListTest, AnEntryGivesNameUrlPathsAndFamily) {
    const LookupServiceList list = parseLookupServices("[" + kGood + "]");
    // These have to be ASSERTs: the lines below dereference the optional and take the first
    // element, which is undefined without a list or with an empty one.
    ASSERT_TRUE(list.services.has_value()) << qPrintable(list.error);
    ASSERT_EQ(list.services->size(), 1);
    EXPECT_TRUE(list.skipped.isEmpty());
    const LookupService& service = list.services->first();
    EXPECT_EQ(service.name, QStringLiteral("Mine"));
    EXPECT_EQ(service.url, QUrl(QStringLiteral("https://lookup.example.org/json")));
    EXPECT_EQ(service.family, ServiceFamily::ipv4);
    // The keys are the program's own field names and the values are dotted paths into the reply.
    // Fields that the entry does not name get no path at all.
    EXPECT_EQ(service.shape.paths, (std::map<CodingKeys, QString>{
                                       {CodingKeys::ip, QStringLiteral("addr")},
                                       {CodingKeys::organisation, QStringLiteral("net.holder")},
                                       {CodingKeys::city, QStringLiteral("where.city")}}));
    EXPECT_EQ(service.shape.successPath, std::nullopt);
    EXPECT_FALSE(service.echoOnly);

    // The reply has a "country", but the entry gives no path for it, so the country must stay
    // unset. "net.holder" is followed step by step to "AS64496 Example", from which the AS number
    // is removed, leaving "Example".
    const std::optional<LookupAnswer> answer = decodeServiceReply(
        service,
        R"({"addr":"192.0.2.1","net":{"holder":"AS64496 Example"},"where":{"city":"Leeds"},"country":"GB"})");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->service, QStringLiteral("Mine"));
    EXPECT_EQ(answer->address, (IPAddress{QStringLiteral("192.0.2.1"), QStringLiteral("Leeds"),
                                          std::nullopt, QStringLiteral("Example")}));
}

TEST(LookupServiceListTest, FamilyDefaultsToAnyAndSuccessIsAPath) {
    // An unknown key beside "name" and "url", here "comment", is accepted. Inside "fields" an
    // unknown key makes the entry invalid, as the UnknownField case shows.
    const LookupServiceList list = parseLookupServices(
        R"([{"name":"A","url":"https://a.test/","fields":{"ip":"ip"},"success":"status.ok","comment":"x","echoOnly":true}])");
    ASSERT_TRUE(list.services.has_value());
    ASSERT_EQ(list.services->size(), 1);
    EXPECT_EQ(list.services->first().family, ServiceFamily::any);
    EXPECT_TRUE(list.services->first().echoOnly);
    EXPECT_EQ(list.services->first().shape.successPath, QStringLiteral("status.ok"));
    // Both replies hold the same address and differ in status.ok alone, so it is the value at the
    // success path that turns the first one down.
    EXPECT_FALSE(
        decodeServiceReply(list.services->first(), R"({"ip":"192.0.2.1","status":{"ok":false}})"));
    EXPECT_TRUE(
        decodeServiceReply(list.services->first(), R"({"ip":"192.0.2.1","status":{"ok":true}})"));
}

struct EntryCase {
    const char* name;
    // Raw JSON text placed between two valid entries. It need not be an object, but it must be
    // valid JSON, or the whole array would fail to parse and there would be no skipped line to
    // check.
    const char* entry;
    const char* why;  // what the skipped line says
};

void PrintTo(const EntryCase& c, std::ostream* os) {
    *os << c.name;
}

class InvalidEntryTest : public ::testing::TestWithParam<EntryCase> {};

// An invalid entry is reported and left out; the entries around it are used.
TEST_P(InvalidEntryTest, IsLeftOutAndTheRestUsed) {
    // The invalid entry stands in the middle, so the parser has to carry on past it. The last
    // entry is a renamed copy: replace() changes the array it is called on, and kGood is const.
    const QByteArray json = "[" + kGood + "," + GetParam().entry + "," +
                            QByteArray(kGood).replace("Mine", "Other") + "]";
    const LookupServiceList list = parseLookupServices(json);
    ASSERT_TRUE(list.services.has_value()) << qPrintable(list.error);
    EXPECT_EQ(names(*list.services), (QStringList{"Mine", "Other"}));
    ASSERT_EQ(list.skipped.size(), 1) << qPrintable(list.skipped.join('\n'));
    // Entries are counted from 1, so the one at index 1 is reported as "entry 2".
    EXPECT_TRUE(list.skipped.first().startsWith(QStringLiteral("entry 2: ")))
        << qPrintable(list.skipped.first());
    // Matching a part of the line leaves the rest of its wording free to change.
    EXPECT_TRUE(list.skipped.first().contains(QLatin1String(GetParam().why)))
        << qPrintable(list.skipped.first());
}

// An optional key with a bad value makes the entry invalid instead of falling back to its default:
// a missing "family" means any, but null does not, and "IPv6" fails because of its capitals. The
// string "true" is no boolean for "echoOnly". A dotted path needs text in each step, which rules
// out "", "geo..city" and "ip.".
INSTANTIATE_TEST_SUITE_P(
    Entries, InvalidEntryTest,
    ::testing::Values(
        EntryCase{"NotAnObject", R"("https://a.test/")", "not an object"},
        EntryCase{"NoName", R"({"url":"https://a.test/","fields":{"ip":"ip"}})", "no name"},
        EntryCase{"BlankName", R"({"name":" ","url":"https://a.test/","fields":{"ip":"ip"}})",
                  "no name"},
        EntryCase{"NameANumber", R"({"name":5,"url":"https://a.test/","fields":{"ip":"ip"}})",
                  "no name"},
        EntryCase{"PlainHttp", R"({"name":"A","url":"http://a.test/","fields":{"ip":"ip"}})",
                  "https"},
        EntryCase{"NoUrl", R"({"name":"A","fields":{"ip":"ip"}})", "https"},
        EntryCase{"UrlWithoutHost", R"({"name":"A","url":"https:///json","fields":{"ip":"ip"}})",
                  "https"},
        EntryCase{"UrlNotAString", R"({"name":"A","url":["https://a.test/"],"fields":{"ip":"ip"}})",
                  "https"},
        EntryCase{"NoFields", R"({"name":"A","url":"https://a.test/"})", "\"fields\""},
        EntryCase{"FieldsAnArray", R"({"name":"A","url":"https://a.test/","fields":["ip"]})",
                  "\"fields\""},
        EntryCase{"NoIpField", R"({"name":"A","url":"https://a.test/","fields":{"city":"city"}})",
                  "no \"ip\""},
        EntryCase{
            "UnknownField",
            R"({"name":"A","url":"https://a.test/","fields":{"ip":"ip","organization":"org"}})",
            "unknown field \"organization\""},
        EntryCase{"FieldNamesAreCaseSensitive",
                  R"({"name":"A","url":"https://a.test/","fields":{"IP":"ip"}})",
                  "unknown field \"IP\""},
        EntryCase{"FieldANumber",
                  R"({"name":"A","url":"https://a.test/","fields":{"ip":"ip","city":3}})",
                  "\"city\" is not a dotted path"},
        EntryCase{"FieldEmpty", R"({"name":"A","url":"https://a.test/","fields":{"ip":""}})",
                  "\"ip\" is not a dotted path"},
        EntryCase{"FieldWithAnEmptyStep",
                  R"({"name":"A","url":"https://a.test/","fields":{"ip":"ip","city":"geo..city"}})",
                  "\"city\" is not a dotted path"},
        EntryCase{"FieldEndingInADot",
                  R"({"name":"A","url":"https://a.test/","fields":{"ip":"ip."}})",
                  "\"ip\" is not a dotted path"},
        EntryCase{"UnknownFamily",
                  R"({"name":"A","url":"https://a.test/","fields":{"ip":"ip"},"family":"IPv6"})",
                  "\"family\""},
        EntryCase{"FamilyNull",
                  R"({"name":"A","url":"https://a.test/","fields":{"ip":"ip"},"family":null})",
                  "\"family\""},
        EntryCase{"SuccessNotAPath",
                  R"({"name":"A","url":"https://a.test/","fields":{"ip":"ip"},"success":true})",
                  "\"success\""},
        EntryCase{"EchoOnlyAString",
                  R"({"name":"A","url":"https://a.test/","fields":{"ip":"ip"},"echoOnly":"true"})",
                  "\"echoOnly\""}),
    [](const ::testing::TestParamInfo<EntryCase>& test) { return std::string(test.param.name); });

TEST(LookupServiceListTest, AFileThatIsNoArrayIsAnError) {
    // Covers empty, cut-off and malformed text as well as valid JSON of another type. The last one
    // is a string whose content looks like an array, which must not be parsed a second time.
    for (const char* json : {"", "{", R"({"name":"A"})", "[1,]", "null", R"("[]")"}) {
        const LookupServiceList list = parseLookupServices(json);
        EXPECT_FALSE(list.services.has_value()) << json;
        EXPECT_FALSE(list.error.isEmpty()) << json;
    }
    // An empty array is a valid file with no services, so the list is present and empty. Callers
    // can tell this from an error by has_value().
    const LookupServiceList empty = parseLookupServices("[]");
    ASSERT_TRUE(empty.services.has_value());
    EXPECT_TRUE(empty.services->isEmpty());
}

TEST(LookupServiceListTest, BuiltInsInOrderAfterTheBuildsOwn) {
    const QStringList builtIns{"ipinfo.io",     "am.i.mullvad.net", "ipwho.is",
                               "ifconfig.co",   "v6.ipinfo.io",     "ipv6.am.i.mullvad.net",
                               "api.ipify.org", "api6.ipify.org"};
    // An empty URL stands for a build without a service of its own, and the list then starts with
    // ipinfo.io.
    EXPECT_EQ(names(builtInLookupServices(QUrl())), builtIns);

    const QList<LookupService> withUrl =
        builtInLookupServices(QUrl(QStringLiteral("https://lookup.example.org/")));
    EXPECT_EQ(names(withUrl), QStringList{"Built-in"} + builtIns);
    // Compares the whole service, not just its name, so the build's URL must be given the standard
    // lookup format.
    EXPECT_EQ(withUrl.first(),
              LookupService::inLookupFormat(QStringLiteral("Built-in"),
                                            QUrl(QStringLiteral("https://lookup.example.org/"))));
    const QSet<QString> ipv6{"v6.ipinfo.io", "ipv6.am.i.mullvad.net", "api6.ipify.org"};
    // The address-echo services, asked only while a location database tells the rest.
    const QSet<QString> echoes{"api.ipify.org", "api6.ipify.org"};
    // Leaves out the build's own service at index 0, which was compared above; the sets describe
    // the others.
    for (const LookupService& service : withUrl.mid(1)) {
        EXPECT_EQ(service.url.scheme(), QStringLiteral("https")) << qPrintable(service.name);
        // A service missing from the ipv6 set must be any, not ipv4, so a new IPv6 service has to
        // be added to the set as well.
        EXPECT_EQ(service.family,
                  ipv6.contains(service.name) ? ServiceFamily::ipv6 : ServiceFamily::any)
            << qPrintable(service.name);
        EXPECT_EQ(service.echoOnly, echoes.contains(service.name)) << qPrintable(service.name);
    }
}

TEST(LookupServiceListTest, UsersServicesComeFirstAndNamesStayUnique) {
    // Two names clash here: "ipinfo.io" with a built-in service and the second "Mine" with an
    // earlier entry of the same list.
    const LookupServiceList user = parseLookupServices(
        R"([{"name":"Mine","url":"https://a.test/","fields":{"ip":"ip"}},
            {"name":"ipinfo.io","url":"https://b.test/","fields":{"ip":"ip"}},
            {"name":"Mine","url":"https://c.test/","fields":{"ip":"ip"}},
            {"name":"Second","url":"https://d.test/","fields":{"ip":"ip"}}])");
    ASSERT_TRUE(user.services.has_value());
    QStringList skipped;
    const QList<LookupService> services =
        lookupServicesInOrder(*user.services, builtInLookupServices(QUrl()), &skipped);
    // "Second" follows "Mine" directly, as the entries left out leave no gap before the built-in
    // services.
    EXPECT_EQ(names(services).mid(0, 3), (QStringList{"Mine", "Second", "ipinfo.io"}));
    // Among the user's own entries the first of a name wins, so the URL is a.test and not c.test.
    EXPECT_EQ(services[0].url, QUrl(QStringLiteral("https://a.test/")));
    // Against a built-in service the user's entry loses, although the user's services are tried
    // first. The name keeps the built-in URL, not b.test.
    EXPECT_EQ(services[2].url, QUrl(QStringLiteral("https://ipinfo.io/json")));
    // The lines follow the order of the user's entries: "ipinfo.io" is the second of them, the
    // repeated "Mine" the third.
    EXPECT_EQ(skipped, (QStringList{R"("ipinfo.io": the name is already taken)",
                                    R"("Mine": the name is already taken)"}));
}

}  // namespace
