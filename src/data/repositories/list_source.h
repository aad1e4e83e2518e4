#pragma once

#include "platform/assets.h"
#include "platform/http.h"
#include "platform/json_reader.h"
#include "platform/worker.h"

#include <QByteArray>
#include <QString>
#include <string_view>
#include <vector>

#include <QCoroTask>

namespace orvel {

// A catalogue document fetched from a content host: an empty body, JSON null
// or an empty array is an empty list; anything else must be an array whose
// elements `decode` accepts, or the whole list fails (JsonError).
template <typename T, typename F>
std::vector<T> decodeRemoteList(const QByteArray &body, F decode)
{
    if (body.trimmed().isEmpty())
        return {};
    const std::string_view text(body.constData(), size_t(body.size()));
    auto doc = JsonDocument::parse(text);
    if (doc->root().type() == simdjson::dom::element_type::NULL_VALUE)
        return {};
    std::vector<T> out;
    for (const auto &item : doc->array().objects())
        out.push_back(decode(item));
    return out;
}

// GET "https://" + base + path and decode the reply with decodeRemoteList on
// the worker (`decode` must own whatever it needs), so a large list never
// holds up the UI thread.
template <typename T, typename F>
QCoro::Task<std::vector<T>> fetchRemoteList(QString base, QString path, F decode)
{
    const QUrl url = Http::https(base, path);
    auto request = Http::get(url);
    const HttpReply reply = co_await std::move(request);
    auto work = [body = reply.body, decode]() { return decodeRemoteList<T>(body, decode); };
    auto decoding = runOnWorker(std::move(work));
    std::vector<T> list = co_await std::move(decoding);
    co_return list;
}

// Keeps `list` in a process-wide `cache` and hands back a copy made on the
// worker, so a large list is never copied on the UI thread.
template <typename T>
QCoro::Task<std::vector<T>> keepInCache(std::vector<T> &cache, std::vector<T> list)
{
    auto kept = std::make_shared<std::vector<T>>(std::move(list));
    auto copying = runOnWorker([kept] { return *kept; });
    std::vector<T> copy = co_await std::move(copying);
    cache = std::move(*kept);
    co_return copy;
}

// Reads a shipped file and hands its text to `parse` (a callable taking the
// text; it must own whatever else it needs) on the background worker.
// Nothing is kept: every call reads and parses again.
template <typename T, typename Parse>
QCoro::Task<std::vector<T>> readShippedListWith(QString name, Parse parse)
{
    auto read = Assets::read(name);
    const QByteArray text = co_await std::move(read);
    auto work = [text, parse]() { return parse(text); };
    auto decoding = runOnWorker(std::move(work));
    std::vector<T> list = co_await std::move(decoding);
    co_return list;
}

template <typename T>
QCoro::Task<std::vector<T>> readShippedList(QString name, std::vector<T> (*parse)(const QByteArray &))
{
    return readShippedListWith<T>(std::move(name), parse);
}

} // namespace orvel
