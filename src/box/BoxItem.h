#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <variant>

// One entry of the box list: a file, a named group of files, or a text note.
// A value; equal when the case and every field are equal (URLs by their
// spelling, so two spellings of one file are two items).
class BoxItem {
public:
    struct File {
        QUrl url;
        bool operator==(const File&) const = default;
    };
    struct Group {
        QUuid id;
        QString name;
        QList<QUrl> files;
        bool operator==(const Group&) const = default;
    };
    struct Text {
        QUuid id;
        QString content;
        bool operator==(const Text&) const = default;
    };

    static BoxItem file(const QUrl& url) { return BoxItem(File{url}); }
    static BoxItem group(const QUuid& id, const QString& name, const QList<QUrl>& files)
    {
        return BoxItem(Group{id, name, files});
    }
    static BoxItem text(const QUuid& id, const QString& content) { return BoxItem(Text{id, content}); }

    // The key of rows and the selection: the URL's absolute string, or the
    // UUID in its canonical upper-case form.
    QString id() const;

    bool isFile() const { return std::holds_alternative<File>(value_); }
    bool isGroup() const { return std::holds_alternative<Group>(value_); }
    bool isText() const { return std::holds_alternative<Text>(value_); }
    // Null when the item is of another case.
    const File* asFile() const { return std::get_if<File>(&value_); }
    const Group* asGroup() const { return std::get_if<Group>(&value_); }
    const Text* asText() const { return std::get_if<Text>(&value_); }

    bool operator==(const BoxItem&) const = default;

private:
    explicit BoxItem(std::variant<File, Group, Text> value) : value_(std::move(value)) {}

    std::variant<File, Group, Text> value_;

    friend size_t qHash(const BoxItem& item, size_t seed);
};

size_t qHash(const BoxItem& item, size_t seed = 0);
