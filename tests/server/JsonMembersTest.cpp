// The service's JSON objects: members keep the order they were read or added
// in (stored files are written back so), every member is found by its name
// whether the object keeps an index or not, and what changes the members
// (duplicates, erasing, copies) leaves the index and the order agreeing.
#include "server/JsonMembers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using tovarin::server::ServiceJson;

namespace {

using Members = ServiceJson::object_t;

// An object of n members named in an order no sorting gives back: "m<n-1>"
// first, down to "m0".
std::string objectText(int n) {
  std::string text = "{";
  for (int i = n - 1; i >= 0; --i) {
    if (i != n - 1) text += ',';
    text += "\"m" + std::to_string(i) + "\":" + std::to_string(i);
  }
  return text + "}";
}

void expectEveryMemberFound(const ServiceJson& json, int n) {
  for (int i = 0; i < n; ++i) {
    const auto it = json.find("m" + std::to_string(i));
    ASSERT_NE(it, json.end()) << "m" << i << " of " << n;
    EXPECT_EQ(it->get<int>(), i);
  }
  EXPECT_FALSE(json.contains("m" + std::to_string(n)));
  EXPECT_FALSE(json.contains(""));
}

}  // namespace

// Around the size where an object starts keeping an index, and far past it.
TEST(JsonMembers, ReadAndWrittenInTheirOrderAndEachFoundByName) {
  for (const int n :
       {0, 1, int(Members::kSearchedInOrder), int(Members::kSearchedInOrder) + 1, 1000, 100000}) {
    SCOPED_TRACE(n);
    const std::string text = objectText(n);
    const ServiceJson json = ServiceJson::parse(text);
    EXPECT_EQ(json.dump(), text);
    expectEveryMemberFound(json, n);
    ServiceJson copy = json;  // copies and moves keep a working index
    expectEveryMemberFound(copy, n);
    const ServiceJson moved = std::move(copy);
    expectEveryMemberFound(moved, n);
    EXPECT_EQ(moved, json);
  }
}

TEST(JsonMembers, ARepeatedNameKeepsItsFirstPlaceAndTheLastValue) {
  // As the files' readers take a repeated member, below and past the index.
  for (const int n : {3, 50}) {
    std::string text = objectText(n);
    text.back() = ',';
    text += R"("m0":"again","m1":"last"})";
    ServiceJson json = ServiceJson::parse(text);
    EXPECT_EQ(json.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(json["m0"], "again");
    EXPECT_EQ(json["m1"], "last");
    EXPECT_EQ(json.begin().key(), "m" + std::to_string(n - 1));
    json["new"] = 1;  // added at the end, once
    json["new"] = 2;
    EXPECT_EQ(json.size(), static_cast<std::size_t>(n + 1));
    EXPECT_EQ((--json.end()).key(), "new");
    EXPECT_EQ(json["new"], 2);
  }
}

TEST(JsonMembers, ErasingKeepsTheOthersInOrderAndFound) {
  constexpr int kMembers = 1000;
  ServiceJson json = ServiceJson::parse(objectText(kMembers));
  // By name, by iterator, and down to an object small enough for no index.
  for (int i = 0; i < kMembers; i += 3) EXPECT_EQ(json.erase("m" + std::to_string(i)), 1u);
  EXPECT_EQ(json.erase("m0"), 0u);
  json.erase(json.find("m1"));
  std::string expected = "{";
  for (int i = kMembers - 1; i >= 0; --i) {
    if (i % 3 == 0 || i == 1) continue;
    if (expected.size() > 1) expected += ',';
    expected += "\"m" + std::to_string(i) + "\":" + std::to_string(i);
  }
  EXPECT_EQ(json.dump(), expected + "}");
  for (int i = 0; i < kMembers; ++i) {
    EXPECT_EQ(json.contains("m" + std::to_string(i)), i % 3 != 0 && i != 1) << i;
  }
  while (json.size() > 2) json.erase(json.begin());
  EXPECT_EQ(json.dump(), R"({"m4":4,"m2":2})");
  EXPECT_EQ(json["m2"], 2);
  json["m0"] = 0;  // added again after it was erased: at the end
  EXPECT_EQ(json.dump(), R"({"m4":4,"m2":2,"m0":0})");
}

TEST(JsonMembers, DocumentsAreEqualOnlyWithTheirMembersInTheSameOrder) {
  EXPECT_EQ(ServiceJson::parse(R"({"a":1,"b":[2]})"), ServiceJson::parse(R"({"a":1,"b":[2]})"));
  EXPECT_NE(ServiceJson::parse(R"({"a":1,"b":[2]})"), ServiceJson::parse(R"({"b":[2],"a":1})"));
  EXPECT_NE(ServiceJson::parse(objectText(20)), ServiceJson::parse(objectText(21)));
  // Built member by member, as the merge builds documents.
  ServiceJson built = ServiceJson::object();
  for (int i = 19; i >= 0; --i) built["m" + std::to_string(i)] = i;
  EXPECT_EQ(built, ServiceJson::parse(objectText(20)));
}
