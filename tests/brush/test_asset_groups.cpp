/*
 * Checks how asset keys are sorted into named groups: a list of groups in display order plus a
 * membership map from key to group id and order number. An empty group id marks an ungrouped key.
 * Assigning keys to a group and reconciling against the current keys both hand out orders after
 * the highest one in the target, so existing entries keep their places. Moving a group reorders
 * only the group list, since memberships refer to groups by id. Most tests build a small list, run
 * one operation and compare the resulting entries exactly.
 */
#include <QTest>

#include "brush/asset_group_list.h"
#include "brush/preset_names.h"
#include "document/unique_ids.h"

#include <algorithm>
#include <set>

using namespace vesk;

namespace {

using Keys = std::vector<std::string>;

// The id doubles as the name here, which suits tests that only look at ids. The groups start
// expanded.
AssetGroupList withGroups(std::initializer_list<const char*> ids) {
    AssetGroupList list;
    for (const char* id : ids) {
        list.groups.push_back(LibraryGroup{id, id, false});
    }
    return list;
}

} // namespace

class TestAssetGroups : public QObject {
    Q_OBJECT

private slots:
    void uuidHasVersion4Form();
    void createGroup_data();
    void createGroup();
    void lookups();
    void assignToGroupAppends();
    void reconcileFilesNewAndOrphanedKeys();
    void reconcileDropsMissingKeys();
    void reconcileIsStable();
    void reconcileWithDuplicateKeysStillDropsStale();
    void ordersCapAtInt32Max();
    void moveGroupBefore_data();
    void moveGroupBefore();
};

void TestAssetGroups::uuidHasVersion4Form() {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string id = makeUuidV4();
        QCOMPARE(id.size(), size_t(36));
        for (size_t p = 0; p < id.size(); ++p) {
            // The hyphens follow groups of 8, 4, 4 and 4 hex digits, which puts them at 8, 13, 18
            // and 23. The other 32 positions must be lowercase hex.
            if (p == 8 || p == 13 || p == 18 || p == 23) {
                QCOMPARE(id[p], '-');
            } else {
                QVERIFY2(std::string("0123456789abcdef").find(id[p]) != std::string::npos, id.c_str());
            }
        }
        // The version digit. At position 19 the top two bits are fixed to 10, which leaves 8, 9, a
        // or b.
        QCOMPARE(id[14], '4');
        QVERIFY(std::string("89ab").find(id[19]) != std::string::npos);
        seen.insert(id);
    }
    // The set drops repeats, so a size of 200 means no id came up twice.
    QCOMPARE(seen.size(), size_t(200));
}

void TestAssetGroups::createGroup_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("plain") << QByteArray("Paper") << QByteArray("Paper");
    // An empty name is replaced by a default instead of being stored.
    QTest::newRow("empty") << QByteArray() << QByteArray("Group");
    QTest::newRow("3000 bytes") << QByteArray(3000, 'x') << QByteArray(1024, 'x');
    // The limit is inclusive: 1024 bytes pass uncut. In the next row 1023 + 2 bytes make 1025, and
    // the cut would split the last letter, so 1023 remain.
    QTest::newRow("exactly 1024") << QByteArray(1024, 'y') << QByteArray(1024, 'y');
    // The cut backs up to the last whole character at or below 1024 bytes.
    QTest::newRow("cut inside a character")
        << QByteArray(1023, 'a') + QByteArray("\xc3\xa9") << QByteArray(1023, 'a');
    // 515 letters of two bytes make 1030. The limit falls right after letter 512, so backing up
    // must not remove a further letter.
    QByteArray twoByte;
    for (int i = 0; i < 515; ++i)
        twoByte += "\xc3\xa9";
    QTest::newRow("1030 bytes of two-byte letters") << twoByte << twoByte.left(1024);
    // 1022 + 3 bytes make 1025. Cutting at 1024 would leave two bytes of a three-byte letter, so
    // both go and 1022 remain.
    QTest::newRow("three-byte letter across the end")
        << QByteArray(1022, 'b') + QByteArray("\xe2\x82\xac") << QByteArray(1022, 'b');
}

void TestAssetGroups::createGroup() {
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, expected);
    AssetGroupList list;
    const std::string id = list.createGroup(name.toStdString());
    QCOMPARE(list.groups.size(), size_t(1));
    QCOMPARE(list.groups[0].id, id);
    QCOMPARE(id.substr(0, 4), std::string("grp-"));
    // The prefix of 4 characters plus a UUID of 36.
    QCOMPARE(id.size(), size_t(40));
    QCOMPARE(QByteArray::fromStdString(list.groups[0].name), expected);
    QVERIFY(!list.groups[0].collapsed);
    // Ids differ between groups.
    QVERIFY(list.createGroup("again") != id);
    // The first group keeps index 0 after a second is created, so new groups go behind existing
    // ones.
    QCOMPARE(list.indexOfGroup(id), 0);
}

void TestAssetGroups::lookups() {
    AssetGroupList list = withGroups({"g1", "g2"});
    list.membership["a"] = {"g2", 0};
    list.membership["b"] = {"", 3};
    QCOMPARE(list.indexOfGroup("g2"), 1);
    // Ids are matched with regard to case.
    QCOMPARE(list.indexOfGroup("G2"), -1);
    // The empty id stands for ungrouped keys and isn't a group with a position.
    QCOMPARE(list.indexOfGroup(""), -1);
    QCOMPARE(list.groupOf("a"), std::string("g2"));
    QCOMPARE(list.groupOf("b"), std::string());
    // An unknown key gives the same answer as an ungrouped one, so groupOf can't tell the two
    // apart.
    QCOMPARE(list.groupOf("unknown"), std::string());
    QVERIFY(!list.sweptLoose);
}

void TestAssetGroups::assignToGroupAppends() {
    AssetGroupList list = withGroups({"g1", "g2"});
    list.membership["x"] = {"g1", 0};
    list.membership["y"] = {"g1", 4};
    list.membership["z"] = {"g2", 9};
    list.membership["u"] = {"", 12};
    // The highest order in g1 is 4, so the keys get 5 and 6 in the order given. The gap between 0
    // and 4 isn't filled, and the higher orders of g2 and the ungrouped keys don't count.
    list.assignToGroup("g1", {"u", "new"});
    QCOMPARE(list.membership["u"], (AssetMembership{"g1", 5}));
    QCOMPARE(list.membership["new"], (AssetMembership{"g1", 6}));
    // An empty group starts at 0; a key already in the group moves to its end.
    list.assignToGroup("g3", {"z"});
    // g3 isn't in the group list, yet the membership is recorded: assignToGroup doesn't require
    // the group to exist.
    QCOMPARE(list.membership["z"], (AssetMembership{"g3", 0}));
    list.assignToGroup("g1", {"x"});
    QCOMPARE(list.membership["x"], (AssetMembership{"g1", 7}));
    // Moving x away from order 0 doesn't renumber the keys that stay.
    QCOMPARE(list.membership["y"], (AssetMembership{"g1", 4}));
    // Negative orders still count: the next one follows the highest.
    AssetGroupList neg = withGroups({"g"});
    // The highest order is -5, so the next is -4. A search for the maximum that began at 0 would
    // miss this.
    neg.membership["m"] = {"g", -5};
    neg.assignToGroup("g", {"n"});
    QCOMPARE(neg.membership["n"].order, -4);
}

void TestAssetGroups::reconcileFilesNewAndOrphanedKeys() {
    AssetGroupList list = withGroups({"keep"});
    list.membership["a"] = {"", 0};
    list.membership["b"] = {"", 2};
    list.membership["g"] = {"keep", 7};
    // Names a group that isn't in the list, so reconcile must treat the key as ungrouped and give
    // it a new order.
    list.membership["orphan"] = {"deleted-group", 1};
    // The highest ungrouped order is 2, so new1, orphan and new2 get 3, 4 and 5 in the order
    // listed. The 7 inside keep has no influence.
    list.reconcile({"a", "new1", "orphan", "b", "g", "new2"});
    QCOMPARE(list.membership["a"], (AssetMembership{"", 0}));
    QCOMPARE(list.membership["b"], (AssetMembership{"", 2}));
    QCOMPARE(list.membership["new1"], (AssetMembership{"", 3}));
    QCOMPARE(list.membership["orphan"], (AssetMembership{"", 4}));
    QCOMPARE(list.membership["new2"], (AssetMembership{"", 5}));
    QCOMPARE(list.membership["g"], (AssetMembership{"keep", 7}));
    QCOMPARE(list.membership.size(), size_t(6));

    // Without ungrouped keys the new ones start at 0.
    AssetGroupList fresh;
    fresh.reconcile({"p", "q"});
    QCOMPARE(fresh.membership["p"], (AssetMembership{"", 0}));
    QCOMPARE(fresh.membership["q"], (AssetMembership{"", 1}));
}

void TestAssetGroups::reconcileDropsMissingKeys() {
    AssetGroupList list = withGroups({"g"});
    list.membership["a"] = {"", 0};
    list.membership["gone"] = {"g", 1};
    list.membership["b"] = {"g", 2};
    // Listed in reverse on purpose: the order of the keys matters for newly filed ones, not for
    // those with a valid membership.
    list.reconcile({"b", "a"});
    QCOMPARE(list.membership.size(), size_t(2));
    QVERIFY(!list.membership.count("gone"));
    QCOMPARE(list.membership["b"], (AssetMembership{"g", 2}));
    // An empty key list isn't taken as "nothing to do": it clears the memberships.
    list.reconcile({});
    QVERIFY(list.membership.empty());
    QCOMPARE(list.groups.size(), size_t(1)); // groups themselves stay
}

void TestAssetGroups::reconcileIsStable() {
    AssetGroupList list = withGroups({"g"});
    list.membership["stale"] = {"g", 3};
    list.membership["orphan"] = {"nope", 3};
    const Keys keys = {"k3", "orphan", "k1", "k2"};
    list.reconcile(keys);
    // The first call drops one entry and refiles another. The second finds nothing left to change,
    // so repeated calls don't make orders creep upwards.
    const auto first = list.membership;
    list.reconcile(keys);
    QCOMPARE(list.membership, first);
}

void TestAssetGroups::reconcileWithDuplicateKeysStillDropsStale() {
    AssetGroupList list;
    list.membership["a"] = {"", 0};
    list.membership["stale"] = {"", 1};
    // Two distinct keys listed three times plus one stale membership: three of each.
    list.reconcile({"a", "a", "b"});
    // With equal counts, a shortcut that compares sizes to decide whether anything is stale would
    // keep this entry.
    QVERIFY(!list.membership.count("stale"));
    QCOMPARE(list.membership.size(), size_t(2));
    // The order is 1 and not 2, so the stale entry's order isn't counted in the maximum.
    QCOMPARE(list.membership["b"], (AssetMembership{"", 1})); // after "a", the only listed ungrouped key
}

void TestAssetGroups::ordersCapAtInt32Max() {
    AssetGroupList list = withGroups({"g"});
    const int32_t top = std::numeric_limits<int32_t>::max();
    list.membership["a"] = {"g", top - 1};
    // b gets top - 1 + 1 = top. One more would overflow int32_t, so c is held at top as well, and
    // two keys may then share an order.
    list.assignToGroup("g", {"b", "c"});
    QCOMPARE(list.membership["b"].order, top);
    QCOMPARE(list.membership["c"].order, top);
    AssetGroupList loose;
    loose.membership["a"] = {"", top};
    // Reconcile hands out orders under the same cap.
    loose.reconcile({"a", "b"});
    QCOMPARE(loose.membership["b"].order, top);
}

// An empty "before" means the end of the list. "moved" is false whenever the order stays the same,
// whether the request was a no-op or named an unknown group.
void TestAssetGroups::moveGroupBefore_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QString>("order");

    // Taking A out leaves BC, and inserting it ahead of C gives BAC.
    QTest::newRow("first before the third") << "A"
                                            << "C" << true << "BAC";
    QTest::newRow("first to the end") << "A"
                                      << "" << true << "BCA";
    QTest::newRow("last before the first") << "C"
                                           << "A" << true << "CAB";
    QTest::newRow("middle to the end") << "B"
                                       << "" << true << "ACB";
    QTest::newRow("before itself") << "A"
                                   << "A" << false << "ABC";
    // A already stands directly ahead of B, so this changes nothing and must report false.
    QTest::newRow("before its successor") << "A"
                                          << "B" << false << "ABC";
    QTest::newRow("last to the end") << "C"
                                     << "" << false << "ABC";
    QTest::newRow("unknown group") << "X"
                                   << "C" << false << "ABC";
    // An unknown target leaves the list alone. It isn't treated like the empty id, which would
    // send A to the end.
    QTest::newRow("unknown before id") << "A"
                                       << "X" << false << "ABC";
    QTest::newRow("empty group id") << ""
                                    << "C" << false << "ABC";
}

void TestAssetGroups::moveGroupBefore() {
    QFETCH(QString, id);
    QFETCH(QString, before);
    QFETCH(bool, moved);
    QFETCH(QString, order);

    // Names and flags unlike the ids and each other, so that a group taken apart would show.
    AssetGroupList list;
    list.groups = {LibraryGroup{"A", "Alpha", true}, LibraryGroup{"B", "Beta", false},
                   LibraryGroup{"C", "Gamma", true}};
    list.membership["tile"] = {"A", 0};
    // Returns a copy of the group and requires the id to be present, since the search result is
    // dereferenced unchecked. The comparison of the joined ids runs first and ends the test if a
    // group is lost.
    const auto byId = [](const std::vector<LibraryGroup>& groups, char id) {
        return *std::find_if(groups.begin(), groups.end(),
                             [id](const LibraryGroup& g) { return g.id == std::string(1, id); });
    };
    // Copied before the move, so the later comparison is against untouched groups.
    const std::vector<LibraryGroup> before0 = list.groups;

    QCOMPARE(list.moveGroupBefore(id.toStdString(), before.toStdString()), moved);
    std::string ids;
    for (const LibraryGroup& g : list.groups) {
        ids += g.id;
    }
    QCOMPARE(QString::fromStdString(ids), order);
    for (char g : {'A', 'B', 'C'}) {
        // Compares whole groups, so a name or collapsed flag left behind at the old position shows
        // up.
        QCOMPARE(byId(list.groups, g), byId(before0, g));
    }
    QCOMPARE(list.membership["tile"], (AssetMembership{"A", 0}));
}

// Runs without a GUI application, as nothing here needs a window.
QTEST_GUILESS_MAIN(TestAssetGroups)
#include "test_asset_groups.moc"
