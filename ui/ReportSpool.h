#pragma once
// The lines of a report pane, kept so that a report of any size costs the window little
// memory. Lines are gathered in blocks of a few hundred; a closed block is packed into bytes,
// and once the packed blocks pass a megabyte they all go to a temporary file, which every
// later block joins. What stays in memory is one index entry per block (where it lies and
// its first line), the block still being filled, and a few unpacked blocks that were read
// last, which is what the pane paints from. A line is found by its block and read back from
// the file when it is asked for.
//
// A one-megabyte threshold keeps the small panes (a record's details, a rule, a results
// page) off the disk altogether.

#include "kb/Report.h"

#include <QByteArray>
#include <QList>

#include <memory>
#include <vector>

class QTemporaryFile;

namespace ui {

class ReportSpool {
public:
    static constexpr int kBlockLines = 256;
    // A block also closes when its text passes this many bytes, so that a block read back
    // stays small whatever the lengths of its lines.
    static constexpr qsizetype kBlockBytes = 64 * 1024;
    // Packed blocks held in memory before they go to a file.
    static constexpr qsizetype kMemoryBytes = 1024 * 1024;
    // Unpacked blocks kept for painting.
    static constexpr int kCachedBlocks = 4;

    ReportSpool();
    ~ReportSpool();
    ReportSpool(const ReportSpool &) = delete;
    ReportSpool &operator=(const ReportSpool &) = delete;

    void append(const kb::ReportLine &line);
    void clear();
    qsizetype size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    // Line i (0 <= i < size()); an empty line when it cannot be read back.
    kb::ReportLine at(qsizetype i) const;
    kb::ReportLine last() const { return at(size_ - 1); }

    // What the spool holds, for tests: whether blocks went to a file, how many lines are held
    // unpacked in memory, and how many packed bytes are held in memory.
    bool onDisk() const { return file_ != nullptr; }
    qsizetype linesInMemory() const;
    qsizetype packedBytesInMemory() const { return memoryBytes_; }
    qsizetype blockCount() const { return qsizetype(blocks_.size()); }

private:
    struct Block {
        qsizetype firstLine = 0;
        qint64 offset = 0;  // in the file, once it is there
        qint64 bytes = 0;
        QByteArray packed;  // empty once the block is in the file
    };
    struct Cached {
        qsizetype block = -1;
        QList<kb::ReportLine> lines;
        quint64 used = 0;
    };

    void closeBlock();
    bool toFile(Block &block);
    const QList<kb::ReportLine> &unpacked(qsizetype block) const;

    std::vector<Block> blocks_;
    QList<kb::ReportLine> open_;  // the block being filled, after the closed ones
    qsizetype openBytes_ = 0;
    qsizetype size_ = 0;
    qsizetype memoryBytes_ = 0;
    std::unique_ptr<QTemporaryFile> file_;
    qint64 fileEnd_ = 0;
    mutable std::vector<Cached> cache_;
    mutable quint64 clock_ = 0;
};

}  // namespace ui
