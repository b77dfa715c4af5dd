// The fixed-bucket hash table behind ds_maps and the surface table: its
// iteration order is that of one flat table of buckets (buckets upwards,
// each chain in insertion order) whether it keeps only the buckets holding a
// key or, past kSparseMost of them, every bucket; insertion, deletion and
// the walks agree with a plain model of that table throughout.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "runtime/data/Hash.h"

namespace {

struct Entry {
    int id;
};
// The table's release hooks; the test owns its entries and deletes only nodes.
void HashReleaseEntry(Entry*) {}
void HashUndefineEntry(Entry*) {}

class Model {
public:
    explicit Model(int buckets) : m_buckets(size_t(buckets)) {}
    void Insert(uint32_t hash, int id) { m_buckets[hash % m_buckets.size()].push_back(id); }
    void Erase(int id) {
        for (auto& chain : m_buckets) chain.erase(std::remove(chain.begin(), chain.end(), id), chain.end());
    }
    std::vector<int> Order() const {
        std::vector<int> order;
        for (const auto& chain : m_buckets) order.insert(order.end(), chain.begin(), chain.end());
        return order;
    }
    const std::vector<int>& Chain(int bucket) const { return m_buckets[size_t(bucket)]; }

private:
    std::vector<std::vector<int>> m_buckets;
};

std::vector<int> Walk(const Hash<Entry>& table) {
    std::vector<int> order;
    for (HashNode<Entry>* n = table.First(); n; n = table.Next(n)) order.push_back(n->m_pObj->id);
    return order;
}

// Every view of the table against the model: the walk, each bucket's chain,
// the last node and the count.
void ExpectSame(const Hash<Entry>& table, const Model& model, const char* when) {
    const std::vector<int> order = model.Order();
    EXPECT_EQ(Walk(table), order) << when;
    EXPECT_EQ(table.m_Count, int(order.size())) << when;
    const HashNode<Entry>* last = table.Last();
    if (order.empty())
        EXPECT_EQ(last, nullptr) << when;
    else
        EXPECT_EQ(last ? last->m_pObj->id : -1, order.back()) << when;
    for (int b = 0; b < table.Buckets(); ++b) {
        std::vector<int> chain;
        for (HashNode<Entry>* n = table.FirstIn(b); n; n = n->m_pNext) {
            chain.push_back(n->m_pObj->id);
            if (n->m_pNext) {
                EXPECT_EQ(n->m_pNext->m_pPrev, n) << when;
            }
        }
        EXPECT_EQ(chain, model.Chain(b)) << when << ", bucket " << b;
    }
}

TEST(HashTable, AnyMixOfInsertionsAndDeletionsKeepsTheFlatTablesOrder) {
    struct Case {
        int buckets;
        int keys;
    };
    // Few keys (buckets kept one by one), many keys (every bucket), a table
    // with fewer buckets than the sparse limit, and one bucket.
    for (const Case c : {Case{256, 10}, Case{256, 2000}, Case{16, 300}, Case{1, 40}, Case{1024, 200}}) {
        SCOPED_TRACE(testing::Message() << c.buckets << " buckets, " << c.keys << " keys");
        Hash<Entry> table(c.buckets);
        Model model(c.buckets);
        std::vector<Entry> entries(size_t(c.keys));
        std::vector<HashNode<Entry>*> nodes(size_t(c.keys), nullptr);
        std::mt19937 random(uint32_t(c.buckets * 7919 + c.keys));
        for (int i = 0; i < c.keys; ++i) {
            entries[size_t(i)].id = i;
            const uint32_t hash = random();
            nodes[size_t(i)] = table.Insert(hash, &entries[size_t(i)]);
            ASSERT_NE(nodes[size_t(i)], nullptr);
            model.Insert(hash & uint32_t(c.buckets - 1), i);
            if (i % 37 == 0) ExpectSame(table, model, "inserting");
        }
        ExpectSame(table, model, "all inserted");
        // Deletions at the heads, middles and ends of chains, then new keys after them.
        for (int i = 0; i < c.keys; i += 3) {
            table.DeleteNode(nodes[size_t(i)], eDelete_NodeOnly);
            model.Erase(i);
        }
        ExpectSame(table, model, "a third deleted");
        for (int i = 0; i < c.keys; i += 3) {
            const uint32_t hash = random();
            nodes[size_t(i)] = table.Insert(hash, &entries[size_t(i)]);
            model.Insert(hash & uint32_t(c.buckets - 1), i);
        }
        ExpectSame(table, model, "inserted again");
        for (int i = 0; i < c.keys; ++i)
            if (i % 3 != 1) {
                table.DeleteNode(nodes[size_t(i)], eDelete_NodeOnly);
                model.Erase(i);
            }
        ExpectSame(table, model, "two thirds deleted");
        table.Clear(eDelete_NodeOnly);
        ExpectSame(table, Model(c.buckets), "cleared");
        EXPECT_EQ(table.First(), nullptr);
    }
}

}  // namespace
