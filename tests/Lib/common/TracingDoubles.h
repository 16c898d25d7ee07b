#pragma once

#include "tests/support/StubComponents.h"
#include "tests/support/StubWorkerDB.h"

#include <map>
#include <memory>
#include <string>

namespace tracingtest {

/// A worker database that answers ReadObject from a map of entries by name and counts reads.
class MapWorkerDB : public testsupport::StubWorkerDB {
public:
    std::map<std::string, platform::hart::WorkerDBEntry> entries;
    int reads = 0;

    std::optional<platform::hart::WorkerDBEntry>
    ReadObject(const platform::hart::DDObjectRef& definition) override {
        ++reads;
        const auto found = entries.find(definition.Name());
        if (found == entries.end())
            return std::nullopt;
        return found->second;
    }
};

/// A component set that hands out one worker database.
class ComponentsWithDB : public testsupport::StubComponents {
public:
    explicit ComponentsWithDB(std::shared_ptr<platform::hart::IDDWorkerDB> db)
        : m_db(std::move(db)) {}
    std::shared_ptr<platform::hart::IDDWorkerDB> DDWorkerDB() override { return m_db; }

private:
    std::shared_ptr<platform::hart::IDDWorkerDB> m_db;
};

} // namespace tracingtest
