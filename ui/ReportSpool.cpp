#include "ui/ReportSpool.h"

#include <QDir>
#include <QTemporaryFile>

#include <algorithm>
#include <cstring>

namespace ui {

namespace {

// A packed line: flags (bold 1, italic 2), the colour (4 bytes), the length of the text in
// UTF-16 units (4 bytes), then the text's UTF-16 units as they lie in memory. The bytes never
// leave this process, so their order is the machine's.
enum : quint8 { kBold = 1, kItalic = 2 };
constexpr qsizetype kHeader = 1 + 4 + 4;

void pack(QByteArray &out, const kb::ReportLine &line)
{
    const quint8 flags = quint8((line.bold ? kBold : 0) | (line.italic ? kItalic : 0));
    const quint32 color = line.color;
    const quint32 length = quint32(line.text.size());
    const qsizetype at = out.size();
    out.resize(at + kHeader + qsizetype(length) * 2);
    char *p = out.data() + at;
    *p = char(flags);
    std::memcpy(p + 1, &color, 4);
    std::memcpy(p + 5, &length, 4);
    if (length)
        std::memcpy(p + kHeader, line.text.constData(), size_t(length) * 2);
}

QList<kb::ReportLine> unpack(const QByteArray &bytes, qsizetype expected)
{
    QList<kb::ReportLine> lines;
    lines.reserve(expected);
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    while (end - p >= kHeader) {
        kb::ReportLine line;
        const quint8 flags = quint8(*p);
        quint32 length = 0;
        std::memcpy(&line.color, p + 1, 4);
        std::memcpy(&length, p + 5, 4);
        p += kHeader;
        if (qint64(length) * 2 > end - p)
            break;
        line.bold = flags & kBold;
        line.italic = flags & kItalic;
        line.text = QString(reinterpret_cast<const QChar *>(p), qsizetype(length));
        p += qsizetype(length) * 2;
        lines.append(std::move(line));
    }
    // A block that could not be read back whole still gives as many lines as it had.
    while (lines.size() < expected)
        lines.append(kb::ReportLine{});
    return lines;
}

}  // namespace

ReportSpool::ReportSpool() = default;
ReportSpool::~ReportSpool() = default;

void ReportSpool::append(const kb::ReportLine &line)
{
    open_.append(line);
    openBytes_ += kHeader + line.text.size() * 2;
    ++size_;
    if (open_.size() >= kBlockLines || openBytes_ >= kBlockBytes)
        closeBlock();
}

void ReportSpool::clear()
{
    blocks_.clear();
    open_.clear();
    openBytes_ = 0;
    size_ = 0;
    memoryBytes_ = 0;
    file_.reset();
    fileEnd_ = 0;
    cache_.clear();
}

void ReportSpool::closeBlock()
{
    Block block;
    block.firstLine = size_ - open_.size();
    block.packed.reserve(openBytes_);
    for (const kb::ReportLine &line : std::as_const(open_))
        pack(block.packed, line);
    block.bytes = block.packed.size();
    open_.clear();
    openBytes_ = 0;

    if (!file_ && memoryBytes_ + block.bytes > kMemoryBytes) {
        // Time to spool: the blocks held so far go to the file first, in order. Where no
        // temporary file can be had, the blocks stay in memory: nothing of the report is lost.
        auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/zelmora-report-XXXXXX"));
        if (file->open()) {
            file_ = std::move(file);
            for (Block &held : blocks_)
                if (!held.packed.isEmpty() && toFile(held)) {
                    memoryBytes_ -= held.bytes;
                    held.packed = QByteArray();
                }
        }
    }
    if (file_ && toFile(block))
        block.packed = QByteArray();
    else
        memoryBytes_ += block.bytes;
    blocks_.push_back(std::move(block));
}

bool ReportSpool::toFile(Block &block)
{
    if (!file_->seek(fileEnd_) || file_->write(block.packed) != block.packed.size())
        return false;  // a full disk: the block stays in memory
    block.offset = fileEnd_;
    fileEnd_ += block.bytes;
    return true;
}

const QList<kb::ReportLine> &ReportSpool::unpacked(qsizetype index) const
{
    ++clock_;
    for (Cached &c : cache_)
        if (c.block == index) {
            c.used = clock_;
            return c.lines;
        }
    const Block &block = blocks_[size_t(index)];
    const qsizetype next =
        size_t(index) + 1 < blocks_.size() ? blocks_[size_t(index) + 1].firstLine : size_ - open_.size();
    QByteArray bytes = block.packed;
    if (bytes.isEmpty() && block.bytes > 0 && file_) {
        file_->flush();
        if (file_->seek(block.offset))
            bytes = file_->read(block.bytes);
    }
    Cached fresh{index, unpack(bytes, next - block.firstLine), clock_};
    if (cache_.size() < size_t(kCachedBlocks)) {
        cache_.push_back(std::move(fresh));
        return cache_.back().lines;
    }
    auto oldest = std::min_element(cache_.begin(), cache_.end(),
                                   [](const Cached &a, const Cached &b) { return a.used < b.used; });
    *oldest = std::move(fresh);
    return oldest->lines;
}

kb::ReportLine ReportSpool::at(qsizetype i) const
{
    if (i < 0 || i >= size_)
        return {};
    const qsizetype openFirst = size_ - open_.size();
    if (i >= openFirst)
        return open_[i - openFirst];
    // The last block whose first line is at or before i.
    const auto it = std::upper_bound(blocks_.begin(), blocks_.end(), i,
                                     [](qsizetype line, const Block &b) { return line < b.firstLine; });
    const qsizetype index = qsizetype(it - blocks_.begin()) - 1;
    const QList<kb::ReportLine> &lines = unpacked(index);
    return lines.value(i - blocks_[size_t(index)].firstLine);
}

qsizetype ReportSpool::linesInMemory() const
{
    qsizetype n = open_.size();
    for (const Cached &c : cache_)
        n += c.lines.size();
    return n;
}

}  // namespace ui
