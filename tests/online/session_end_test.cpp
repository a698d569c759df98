#include "online/session_end.h"

#include <gtest/gtest.h>

#include <string>

using Phase = TNSessionEnd::Phase;

// A log-out's phases in the order every way out takes them, and what each
// step leaves for the next.
TEST(TNSessionEnd, ALogOutGoesThroughItsPhasesAndSendsOnlyUntilItIsCutOff)
{
    TNSessionEnd end;
    EXPECT_TRUE(end.Is(Phase::LoggedOut));
    end.BeginSession();
    EXPECT_FALSE(end.LogOutUnderWay());

    end.BeginLogOut(false, 1000, 20000);
    EXPECT_TRUE(end.Is(Phase::Sending));
    EXPECT_TRUE(end.LogOutWaiting());
    EXPECT_EQ(end.SendingLeftMs(6000), 15000);
    EXPECT_EQ(end.SendingLeftMs(30000), 0);
    EXPECT_EQ(end.SendingBeganMs(), 1000);

    end.CutOff(9000);
    EXPECT_TRUE(end.Is(Phase::Ending));
    EXPECT_TRUE(end.LogOutWaiting());
    EXPECT_EQ(end.SendingLeftMs(6000), 0) << "an answer waits no longer once the sign-in is cut off";
    EXPECT_EQ(end.WorkersUntilMs(), 9000);

    end.BeginFinalSave();
    EXPECT_FALSE(end.LogOutWaiting());
    {
        const TNSessionEnd::TNAsking asking(end);
        EXPECT_TRUE(end.Is(Phase::Asking));
        EXPECT_TRUE(end.LogOutUnderWay());
    }
    EXPECT_TRUE(end.Is(Phase::Saving));
    end.LoggedOut();
    EXPECT_FALSE(end.LogOutUnderWay());
}

// What happens while the final save's question is open stands once it
// closes: the question gives back only its own phase.
TEST(TNSessionEnd, AMoveMadeUnderTheQuestionIsKept)
{
    TNSessionEnd end;
    end.BeginSession();
    end.BeginLogOut(false, 0, 20000);
    end.BeginFinalSave();
    {
        const TNSessionEnd::TNAsking asking(end);
        end.LoggedOut();
    }
    EXPECT_TRUE(end.Is(Phase::LoggedOut)) << "the closed question undid the log-out's end";
    {
        const TNSessionEnd::TNAsking asking(end);
        end.BeginSession();
    }
    EXPECT_TRUE(end.Is(Phase::SignedIn)) << "the closed question undid the new session";
}

// The exit's own log-out forgets the user only when it took over one the
// user asked for; a cut-off with no log-out (the exit waiting for a pass)
// starts none.
TEST(TNSessionEnd, TheExitTakesOverOnlyALogOutUnderWay)
{
    const struct {
        const char* name;
        bool userLogOutFirst;
        bool tookOver;
    } rows[] = {
        {"the exit alone", false, false},
        {"the exit during the user's log-out", true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TNSessionEnd end;
        end.BeginSession();
        if (row.userLogOutFirst)
            end.BeginLogOut(false, 0, 20000);
        end.CutOff(100);
        EXPECT_EQ(end.LogOutUnderWay(), row.userLogOutFirst);
        end.BeginLogOut(true, 50, 20000);
        EXPECT_EQ(end.TakeExitTookOver(), row.tookOver);
        EXPECT_FALSE(end.TakeExitTookOver()) << "read once";
    }
}

// "Ne" keeps the user signed in: neither the log-out nor the reset it
// carried comes back at the next log-out.
TEST(TNSessionEnd, StayingSignedInCallsOffTheResetAndTheTakeOver)
{
    TNSessionEnd end;
    end.BeginSession();
    end.AskForReset();
    end.BeginLogOut(false, 0, 20000);
    end.BeginLogOut(true, 10, 20000);
    end.StaysSignedIn();
    EXPECT_TRUE(end.Is(Phase::SignedIn));
    EXPECT_FALSE(end.ResetWanted());
    EXPECT_FALSE(end.TakeExitTookOver());
}

TEST(TNSessionEnd, TheResetsOutcomeIsToldOnce)
{
    TNSessionEnd end;
    end.BeginSession();
    end.SetResetOutcome(TNSessionEnd::ResetOutcome::ChangesLost);
    EXPECT_EQ(end.TakeResetOutcome(), TNSessionEnd::ResetOutcome::ChangesLost);
    EXPECT_EQ(end.TakeResetOutcome(), TNSessionEnd::ResetOutcome::Done);
}

TEST(TNSessionEnd, WhatFollowsTheLogOutRunsInTheOrderAskedAndGoesWithTheExit)
{
    TNSessionEnd end;
    std::string ran;
    end.AddAfterLogOut([&] { ran += "a"; });
    end.AddAfterLogOut(nullptr);
    end.AddAfterLogOut([&] { ran += "b"; });
    end.TakeAfterLogOut()();
    EXPECT_EQ(ran, "ab");
    EXPECT_FALSE(end.TakeAfterLogOut());

    end.AddAfterLogOut([&] { ran += "c"; });
    end.JoinExit();
    end.LeaveToExit();
    EXPECT_FALSE(end.TakeAfterLogOut());
    EXPECT_FALSE(end.TakeJoinedExit());
}
