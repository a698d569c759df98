#pragma once

// The checks of the edit-tag, edit-organizer and delete-organizer pages, the
// one rule by which both organizer requests count as done, and the line map
// of the share-with lists. No window types here: the pages show the results.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TNPIMTags;
class TNString;

// One page check: empty Text means passed; else the box's text and caption
// and the field that gets the focus.
struct TNPageCheck {
    std::string Text;
    const char* Caption = "";
    const char* Field = "";
    bool Ok() const { return Text.empty(); }
};

constexpr size_t kTagTitleMax = 128;
constexpr size_t kOrganizerTitleMax = 128;
constexpr size_t kOrganizerNoteMax = 256;
constexpr size_t kPasswordMin = 6;
constexpr size_t kPasswordMax = 128;

// The text without leading and trailing blanks.
std::string TrimBlanks(const std::string& text);

// Whether `title` is taken in `tags`: "Bez štítku" or any live tag's title,
// both compared as TNPIMTags::GetTagByTitle compares (case of A-Z only).
bool TagTitleTaken(const TNPIMTags& tags, const std::string& title);
// Edit-tag: organizer, title (trimmed in place), length, uniqueness.
TNPageCheck CheckEditTag(uint32_t organizerId, std::string& title, const TNPIMTags& tags);

// Edit-organizer: title, description and type in the page's order.
TNPageCheck CheckEditOrganizer(const std::string& title, const std::string& note, int32_t type);
// Delete-organizer: the password's length.
TNPageCheck CheckDeletePassword(const std::string& password);

// The organizer as the pages find it; `role` is the user's rights level.
struct TNOrganizerFacts {
    bool Found = false;
    bool Deleted = false;
    int32_t Role = 0;
    uint32_t ID = 0;
};
// Why the edit-organizer page refuses to open; empty when it opens.
std::string EditOrganizerRefusal(const TNOrganizerFacts& organizer);
// Why the delete-organizer page refuses to open; empty when it opens.
std::string DeleteOrganizerRefusal(uint32_t ownOrganizerId, const TNOrganizerFacts& organizer);
// The main calendar keeps its type; so does every organizer while the
// user's own id is unknown.
bool OrganizerTypeEditable(uint32_t ownOrganizerId, uint32_t organizerId);
// The delete link of the edit-organizer page.
bool OrganizerDeleteLinkShown(uint32_t ownOrganizerId, const TNOrganizerFacts& organizer);

// What a "save-organizer" or "delete-organizer" answer says. Done only
// when the post succeeded, handshake and success are 1 and "organizer-id"
// is above 0; Error is then empty, else the text of the first failing check.
struct TNOrganizerAnswer {
    bool Done = false;
    uint32_t OrganizerId = 0;
    std::string OrganizerName;
    // A positive "inst-id" of the answer, also of a failed one; 0 when none.
    uint32_t InstId = 0;
    std::string Error;
    // The answer's "Response", entities decoded; empty when none.
    std::string Response;
};
TNOrganizerAnswer ReadOrganizerAnswer(bool posted, const TNString& answer);

// Which selection entry each line of a share-with list shows: an entry
// whose group or contact is gone has no line.
class TNShareLines {
public:
    // `text` gives an entry's line text, false when its object is gone.
    void Build(const std::vector<uint32_t>& ids, const std::function<bool(uint32_t, std::string&)>& text);
    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    // The entry of a line; -1 outside the list.
    int32_t Entry(int32_t line) const;
    const std::string& Text(int32_t line) const { return texts_[static_cast<size_t>(line)]; }

private:
    std::vector<int32_t> entries_;
    std::vector<std::string> texts_;
};
