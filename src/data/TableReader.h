#pragma once
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// Maps one balance-table file onto typed records, strictly enough that broken content
// stops start-up with one line that a designer can act on:
//   <file>: <JSON pointer>: <Table> record <index> (<id field> <id>): <reason>
// Rules: the file is an object holding the record array under its key; a field that the
// game's behaviour uses must be present; a carried field may be missing and then takes
// its type's empty value; a present field must have the right JSON type (int fields take
// JSON integers that fit an int, double fields any number, string fields strings); other
// members are ignored.
class TableReader {
public:
    TableReader(std::string file, std::string table, std::string arrayKey, std::string idField);

    // Reads every record with Record::Read(TableReader&); on failure `error` holds the line.
    template <class Record>
    bool ReadAll(const nlohmann::json& document, std::vector<Record>& out, std::string& error) {
        const nlohmann::json* records = RecordArray(document, error);
        if (!records) return false;
        std::vector<Record> read;
        read.reserve(records->size());
        for (size_t i = 0; i < records->size(); ++i) {
            if (!Begin((*records)[i], i, error)) return false;
            Record record;
            record.Read(*this);
            if (!failure.empty()) return error = failure, false;
            read.push_back(std::move(record));
        }
        out = std::move(read);
        return true;
    }

    // Called from Record::Read for the record being read.
    void Required(const char* field, int& out);
    void Required(const char* field, double& out);
    void Required(const char* field, std::string& out);
    void Carried(const char* field, int& out);
    void Carried(const char* field, double& out);
    void Carried(const char* field, std::string& out);

    // "<file>: <pointer>: <Table> record <index> (<id>): <reason>" for the current record;
    // also used by the content check, so its messages read the same.
    static std::string RecordError(const std::string& file, const std::string& table,
                                   const std::string& arrayKey, size_t index, const std::string& idText,
                                   const std::string& field, const std::string& reason);

private:
    const nlohmann::json* RecordArray(const nlohmann::json& document, std::string& error) const;
    bool Begin(const nlohmann::json& record, size_t index, std::string& error);
    template <class M>
    void Field(const char* field, M& out, bool required);
    void Fail(const std::string& field, const std::string& reason);

    std::string file;
    std::string table;
    std::string arrayKey;
    std::string idField;
    const nlohmann::json* current = nullptr;
    size_t index = 0;
    std::string idText;  // "level 4", or empty while the id itself is unreadable
    std::string failure;
};
