#include "box/BoxItem.h"

namespace {
QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}
} // namespace

QString BoxItem::id() const
{
    if (const File* file = asFile())
        return QString::fromUtf8(file->url.toEncoded());
    if (const Group* group = asGroup())
        return uuidText(group->id);
    return uuidText(std::get<Text>(value_).id);
}

size_t qHash(const BoxItem& item, size_t seed)
{
    const size_t kind = item.value_.index();
    if (const auto* file = item.asFile())
        return qHashMulti(seed, kind, file->url);
    if (const auto* group = item.asGroup())
        return qHashMulti(seed, kind, group->id, group->name, group->files);
    const auto& text = std::get<BoxItem::Text>(item.value_);
    return qHashMulti(seed, kind, text.id, text.content);
}
