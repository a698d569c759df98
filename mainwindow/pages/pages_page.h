#pragma once

#include "foundation/time.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TNUsersRights;

// What the Pages page and the organizer page decide without any control:
// the column of an organizer, the column widths, the toolbar by mode and
// rights, the subscriber count's wording, the organizer's period and web
// address, and the organizer popup's items and choices.

// The three lists of the Pages page, in page order.
enum TNPagesColumn : int32_t { pcNone = -1, pcMine = 0, pcSubscribed = 1, pcAvailable = 2, pcCount = 3 };

// By the user's relation (Origin, Subscribe): own for the user's own
// organizers and those the user contributes to or manages, offered for an
// invitation, subscribed otherwise; nowhere when both are below 1.
TNPagesColumn PagesColumnOf(int32_t origin, int32_t subscribe);

// Modes of the Pages page; any other value counts as the lists.
constexpr int32_t kPagesLists = 0;
constexpr int32_t kPagesOrganizer = 1;
constexpr int32_t kPagesRecord = 2;
int32_t PagesShowingModeOf(int32_t mode);

// The three columns side by side, 7 px apart, the last taking the rest.
struct TNPagesColumnWidths {
    int32_t Mine = 0;
    int32_t Subscribed = 0;
    int32_t Available = 0;
};
constexpr int32_t kPagesColumnGap = 7;
TNPagesColumnWidths PagesColumnWidths(int32_t width);
// The organizer list's width: at most 700, never below 0.
int32_t OrganizerListWidth(int32_t width, int32_t left);

// "1 odběratel", "3 odběratelé", "5 odběratelů"; empty for 0 (hidden).
std::string SubscribersText(uint32_t count);

// The end of an organizer's period: today's day and month next year (the
// day clamped to that month), two days on.
TNTime OrganizerPeriodEnd(const TNTime& today);

// scheme "://" domain "/kalendare/" (the web name as one encoded path
// segment, or the id without one) "/".
std::string OrganizerWebAddress(std::string_view scheme, std::string_view domain, std::string_view webName,
                                uint32_t organizerId);

// The page toolbar's items for a mode and the shown organizer.
struct TNPagesToolbar {
    bool OrganizerTitle = false;
    bool AddNewCalendarOrPage = false;
    bool AddSomethingNew = false;
    bool Subscribe = false;
    // "Přihlásit k odběru" with its icon, else "Odhlásit odběr".
    bool SubscribeOffered = false;
    bool SubscribersCount = false;
    std::string SubscribersCaption;
    bool InviteUsers = false;
    bool Properties = false;
};
constexpr int32_t kRightsToAdd = 60;
// `rights` null: no organizer or no rights. `contactOwnsPage`: a contact
// of the first account has this organizer as its own.
TNPagesToolbar PagesToolbarFor(int32_t mode, const TNUsersRights* rights, bool contactOwnsPage,
                               uint32_t subscribersCount);

// The organizer popup: item names (with their prefix) and captions; "-"
// is a separator.
constexpr const char* kPopupPrefix = "pmnuZentorSubscribedOrganizer_";
struct TNPopupItem {
    std::string Name;
    std::string Caption;
};
std::vector<TNPopupItem> OrganizerPopupItems(int32_t role, const std::string& title);

enum class TNPopupChoice { ShowOrganizer, Properties, NewTask, NewNote, NewBirthday, NewAnniversary, NewEvent };
// By the item's name; anything not named below is a new event.
TNPopupChoice PopupChoiceOf(std::string_view itemName);

// The account a calendars-menu item names: the digits after the name's last
// "_"; -1 when there are none.
int32_t CalendarMenuAccount(std::string_view itemName);
