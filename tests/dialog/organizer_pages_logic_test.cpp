// The window-free rules of the tag and organizer pages: their checks, the
// one answer rule of both organizer requests and the share-with lists'
// line map.

#include "dialog/organizer_pages_logic.h"

#include "foundation/string.h"
#include "model/tags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Ids start at 100, so two titles get 100 and 101, both in organizer 500. The bool marks a tag as
// deleted.
void Fill(TNPIMTags& tags, const std::vector<std::pair<const char*, bool>>& titles)
{
    // Resize must succeed before Items holds one entry per title.
    EXPECT_TRUE(tags.Resize(static_cast<int32_t>(titles.size())));
    for (size_t i = 0; i < titles.size(); ++i) {
        tags.Items[i]->ID = 100 + static_cast<uint32_t>(i);
        tags.Items[i]->OrganizerID = 500;
        tags.Items[i]->Title.Set(titles[i].first);
        tags.Items[i]->Deleted = titles[i].second ? 1 : 0;
    }
}

// "č" is a multi-byte character in UTF-8. Since 128 copies pass, the title limit is counted in
// characters, not bytes.
std::string Repeat(const char* piece, size_t times)
{
    std::string text;
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// The rows follow the check order: a missing organizer first, then a blank title, then length,
// then a duplicate. An empty text and field mean the title passed.
TEST(EditTagCheck, RefusesInThePagesOrder)
{
    TNPIMTags live;
    Fill(live, {{"prace", false}, {"Výlety", false}});
    TNPIMTags deleted;
    Fill(deleted, {{"prace", true}});
    struct Row {
        const char* name;
        uint32_t organizer;
        std::string title;
        const TNPIMTags* tags;
        const char* text;
        const char* field;
        std::string trimmed;
    };
    const Row rows[] = {
        {"no organizer", 0, "Nový", &live, "Položka 'Kalendář/Stránka' není nastavena. Vyberte jednu z možností.",
         "select4Organizer", "Nový"},
        {"blanks", 500, "  \t ", &live, "Položka 'Název' není vyplněna!", "edit4Title", ""},
        {"128 characters", 500, Repeat("č", 128), &live, "", "", Repeat("č", 128)},
        {"129 characters", 500, Repeat("č", 129), &live,
         "Položka 'Název' je příliš dlouhá.\nMaximální délka je 128 znaků.", "edit4Title", Repeat("č", 129)},
        {"the no-tag title", 500, "bez štítku", &live, "Štítek s tímto názvem již existuje!", "edit4Title",
         "bez štítku"},
        {"a live tag's title in capitals", 500, " PRACE ", &live, "Štítek s tímto názvem již existuje!", "edit4Title",
         "PRACE"},
        {"a deleted tag's title", 500, "PRACE", &deleted, "", "", "PRACE"},
        {"diacritics differ in case only beyond A-Z", 500, "VÝLETY", &live, "", "", "VÝLETY"},
        {"the same title", 500, "Výlety", &live, "Štítek s tímto názvem již existuje!", "edit4Title", "Výlety"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // CheckEditTag trims the title in place. For example, " PRACE " comes back as "PRACE", and
        // the blanks row comes back empty.
        std::string title = row.title;
        const TNPageCheck check = CheckEditTag(row.organizer, title, *row.tags);
        EXPECT_EQ(check.Text, row.text);
        // Matching ignores case only for A-Z. "PRACE" matches live "prace", but "VÝLETY" does not
        // match "Výlety". Deleted tags never count, and the no-tag title is refused even though it
        // is not in the list.
        EXPECT_STREQ(check.Field, row.field);
        EXPECT_EQ(title, row.trimmed);
    }
}

TEST(OrganizerChecks, LimitsAndType)
{
    struct Row {
        std::string title;
        std::string note;
        int32_t type;
        const char* caption;
        const char* field;
    };
    // Title allows up to 128 characters, note up to 256, and type -1 means unset. Each row names
    // the first field that fails, with the short caption.
    const Row rows[] = {
        {"", "", 0, "Vyplňte položku", "edit13Title"},
        {Repeat("ř", 128), Repeat("ž", 256), 3, "", ""},
        {Repeat("ř", 129), "", 0, "Zkraťte položku", "edit13Title"},
        {"Práce", Repeat("ž", 257), 0, "Zkraťte položku", "memo13Note"},
        {"Práce", "", -1, "Nastavte Typ", "select13Type"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        const TNPageCheck check = CheckEditOrganizer(row.title, row.note, row.type);
        EXPECT_STREQ(check.Caption, row.caption);
        EXPECT_STREQ(check.Field, row.field);
    }
    // Caption is the short heading, while Text carries the full message for the same refusal.
    EXPECT_EQ(CheckEditOrganizer("x", "", -1).Text, "Položka 'Typ' není nastavena. Vyberte jednu z možností.");
    // A delete password shorter than 6 characters is refused, 6 to 128 pass, and 129 is too long.
    EXPECT_EQ(CheckDeletePassword("12345").Text, "Položka 'Vaše heslo' není vyplněna nebo je krátká!");
    EXPECT_TRUE(CheckDeletePassword("123456").Ok());
    EXPECT_TRUE(CheckDeletePassword(std::string(128, 'x')).Ok());
    EXPECT_EQ(CheckDeletePassword(std::string(129, 'x')).Caption, std::string("Zkraťte položku"));
}

TEST(OrganizerChecks, WhoMayOpenWhichPage)
{
    struct Row {
        const char* name;
        uint32_t own;
        TNOrganizerFacts organizer;
        const char* edit;
        const char* remove;
        bool typeEditable;
        bool deleteLink;
    };
    // Rights below 60 refuse editing, and below 100 refuse deleting. Only 100 shows the delete
    // link. The fourth field is the organizer's ID: one equal to the own id (500) cannot be
    // deleted or have its type edited. An own id of 0 refuses delete and type editing too.
    const Row rows[] = {
        {"not found", 500, {false, false, 0, 0}, "Organizér nebyl nalezen.", "Organizér nebyl nalezen.", true, false},
        {"deleted",
         500,
         {true, true, 100, 601},
         "Organizér již byl vymazán.",
         "Organizér již byl vymazán.",
         true,
         false},
        {"rights 59",
         500,
         {true, false, 59, 601},
         "Nemáte oprávnění k administraci vlastností organizéru.",
         "Nemáte oprávnění k vymazání organizéru.",
         true,
         false},
        {"rights 60", 500, {true, false, 60, 601}, "", "Nemáte oprávnění k vymazání organizéru.", true, false},
        {"rights 99", 500, {true, false, 99, 601}, "", "Nemáte oprávnění k vymazání organizéru.", true, false},
        {"rights 100", 500, {true, false, 100, 601}, "", "", true, true},
        {"the main calendar", 500, {true, false, 100, 500}, "", "Není možné vymazat primární kalendář.", false, false},
        {"own id unknown",
         0,
         {true, false, 100, 601},
         "",
         "Není známo ID Vašeho hlavního organizéru, nelze pokračovat.\nZkuste to znovu za chvíli.",
         false,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(EditOrganizerRefusal(row.organizer), row.edit);
        EXPECT_EQ(DeleteOrganizerRefusal(row.own, row.organizer), row.remove);
        EXPECT_EQ(OrganizerTypeEditable(row.own, row.organizer.ID), row.typeEditable);
        EXPECT_EQ(OrganizerDeleteLinkShown(row.own, row.organizer), row.deleteLink);
    }
}

TEST(OrganizerAnswer, DoneOnlyWhenEveryCheckPasses)
{
    const std::string connection = "Pro tuto akci musíte být připojeni k internetu!";
    const std::string handshake = "Něco se nepovedlo (hodnota handshake = false).\nZkuste akci zopakovat.";
    const std::string success = "Něco se nepovedlo (hodnota success = false).\nZkuste akci zopakovat.";
    struct Row {
        const char* name;
        bool posted;
        const char* answer;
        bool done;
        std::string error;
        uint32_t instId;
        const char* response;
    };
    // A failed post gives the connection error whatever the body says. Handshake 0 gives its own
    // error but still reads inst-id 9. Success 0 unescapes Response to "<b>x", and an organizer id
    // of 0 or a missing one falls back to the connection error. Only the row where every check
    // passes has Done set.
    const Row rows[] = {
        {"post failed", false, "<handshake>1</handshake><success>1</success><organizer-id>7</organizer-id>", false,
         connection, 0, ""},
        {"handshake 0", true, "<handshake>0</handshake><inst-id>9</inst-id><organizer-id>7</organizer-id>", false,
         handshake, 9, ""},
        {"success 0", true, "<handshake>1</handshake><success>0</success><Response>&lt;b&gt;x</Response>", false,
         success, 0, "<b>x"},
        {"success 0 with an organizer id", true,
         "<handshake>1</handshake><success>0</success><organizer-id>7</organizer-id>", false, success, 0, ""},
        {"organizer id 0", true, "<handshake>1</handshake><success>1</success><organizer-id>0</organizer-id>", false,
         connection, 0, ""},
        {"no organizer id", true, "<handshake>1</handshake><success>1</success>", false, connection, 0, ""},
        {"done", true,
         "<handshake>1</handshake><success>1</success><organizer-id>7</organizer-id><organizer-name>prace"
         "</organizer-name><inst-id>9</inst-id>",
         true, "", 9, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TNOrganizerAnswer answer = ReadOrganizerAnswer(row.posted, TNString(row.answer));
        EXPECT_EQ(answer.Done, row.done);
        EXPECT_EQ(answer.Error, row.error);
        EXPECT_EQ(answer.InstId, row.instId);
        EXPECT_EQ(answer.Response, row.response);
        // The organizer's id and name are checked only on the done row.
        if (row.done) {
            EXPECT_EQ(answer.OrganizerId, 7u);
            EXPECT_EQ(answer.OrganizerName, "prace");
        }
    }
}

TEST(ShareLines, LinesSkipGoneEntriesAndKnowTheirEntry)
{
    TNShareLines lines;
    lines.Build({3, 4, 5}, [](uint32_t id, std::string& text) {
        text = "G" + std::to_string(id);
        return id != 4;
    });
    ASSERT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines.Entry(0), 0);
    EXPECT_EQ(lines.Entry(1), 2);
    EXPECT_EQ(lines.Text(1), "G5");
    // Lines outside 0 to Count() - 1, here 2 and -1, map to entry -1.
    EXPECT_EQ(lines.Entry(2), -1);
    EXPECT_EQ(lines.Entry(-1), -1);
}

} // namespace
