// SPDX-License-Identifier: GPL-2.0
#include "tools/common/json_text.h"

#include "tools/common/text.h"

#include <string>
#include <vector>

namespace tavik::tool {

namespace {

std::string hex_of(const std::string &bytes)
{
	static constexpr char digits[] = "0123456789abcdef";
	std::string hex;
	for (const char b : bytes) {
		// char may be signed, and a byte such as 0xff would then shift to a negative index; as
		// unsigned it gives "ff".
		const auto c = static_cast<unsigned char>(b);
		hex += digits[c >> 4];
		hex += digits[c & 0xf];
	}
	return hex;
}

// Replaces an ill-formed string in place; returns its raw bytes as hex, or
// null when it was well-formed.
template <typename Json>
Json replaced(Json &value)
{
	auto &text = value.template get_ref<std::string &>();
	if (is_utf8(text))
		return nullptr;
	// The hex has to be taken first, because the next line overwrites the raw bytes.
	Json raw = hex_of(text);
	text = utf8_replaced(text);
	return raw;
}

// Declared ahead because the array and object walkers call it for nested values.
template <typename Json>
void walk(Json &doc);

// The raw bytes of an array's strings, or null when every one was valid.
template <typename Json>
Json walk_array(Json &array)
{
	// Each element adds one entry, null for a non-string, so positions match: a valid string
	// followed by the lone byte 0xff gives [null, "ff"].
	Json raws = Json::array();
	bool any = false;
	for (auto &element : array) {
		if (element.is_string()) {
			raws.push_back(replaced(element));
			any = any || !raws.back().is_null();
		} else {
			walk(element);
			raws.push_back(nullptr);
		}
	}
	return any ? raws : Json(nullptr);
}

template <typename Json>
void walk_object(Json &object)
{
	// The new members wait here until the loop ends, since adding to the object while walking it
	// could invalidate the iterator.
	std::vector<std::pair<std::string, Json>> raws;
	for (auto it = object.begin(); it != object.end(); ++it) {
		Json raw = nullptr;
		if (it.value().is_string())
			raw = replaced(it.value());
		else if (it.value().is_array())
			raw = walk_array(it.value());
		else
			walk(it.value());
		if (!raw.is_null())
			raws.emplace_back(it.key() + "_bytes", std::move(raw));
	}
	for (auto &[key, raw] : raws)
		object[key] = std::move(raw);
}

template <typename Json>
void walk(Json &doc)
{
	if (doc.is_string())
		replaced(doc);
	else if (doc.is_array())
		walk_array(doc);
	else if (doc.is_object())
		walk_object(doc);
}

} // namespace

void make_utf8(nlohmann::json &doc)
{
	walk(doc);
}

void make_utf8(nlohmann::ordered_json &doc)
{
	walk(doc);
}

std::string utf8_dump(nlohmann::json doc, int indent)
{
	// dump() throws on ill-formed UTF-8 by default, so the repair must come first. It works on the
	// by-value copy and leaves the caller's document unchanged.
	make_utf8(doc);
	return doc.dump(indent);
}

std::string utf8_dump(nlohmann::ordered_json doc, int indent)
{
	make_utf8(doc);
	return doc.dump(indent);
}

} // namespace tavik::tool
