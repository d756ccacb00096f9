/*
 * Supplies the text of the four rules screens as constant data, with no logic of its own. Each
 * screen is a list of paragraphs, and each paragraph pairs a kind with rows already broken by
 * hand. ScreenLine puts the bullet or the blanks in front of a row when it is asked for, and
 * RowsUsed counts the rows together with the gaps between paragraphs. The strings therefore hold
 * words only: a bullet or an indent typed into one would appear in addition to the one ScreenLine
 * adds.
 */
#include "content/RulesPages.h"

// The outer braces are the std::array's and the inner ones those of the plain array inside it. A
// fifth screen would not compile, but leaving one out would, as an empty screen at the end. By
// RowsUsed the screens take 20, 24, 18 and 18 rows: the second has 5 + 3 + 3 + 4 + 5 lines and
// four gaps. Rows are not wrapped, and a bullet paragraph has less room for words than a plain
// one: two columns go to the bullet or blanks, four on the first line of an indented bullet. The
// views point at string literals, which last as long as the program.
const std::array<ProseScreen, 4> RulesScreens = {{
    {  // screen 1
        {ParagraphKind::Plain, {
            "SMi has only a few rules, and we expect every node to keep them.  A node that",
            "breaks one is warned once; the second time it is removed from the network",
            "without further discussion.",
        }},
        {ParagraphKind::Bullet, {
            "Polling.  Nodes poll their hosts at least twice a week, and local nodes",
            "should poll every night, since it costs them nothing.  Hosts poll their own",
            "feeds at least twice a week as well, preferably every night or every second",
            "night, so that the mail keeps moving.",
        }},
        {ParagraphKind::Bullet, {
            "Quality.  Every board exports at least 10 quality messages netwide each week.",
            "Quality means something worth reading, not a line of greetings or a test",
            "message.  A node that falls below the minimum gets one warning; the next time",
            "it falls below, it is disconnected from the network, whatever the reason.",
            "Your feed keeps count, and there is no third chance.",
        }},
        {ParagraphKind::Bullet, {
            "Posts should be intelligent.  A 20-line quote with a 1-line reply wastes",
            "space on every board and raises everyone's long-distance charges.",
        }},
        {ParagraphKind::Bullet, {
            "Profanity is allowed and nothing is censored, but senseless swearing will get",
            "the poster's access to the network restricted.",
        }},
    },
    {  // screen 2
        {ParagraphKind::IndentedBullet, {
            "Node lists come from Cinder Vault and from nowhere else.  A node list from",
            "anyone but Varrik is deleted on sight and reported to him.  The one exception",
            "is the first node list of a new node, which comes from Ochre Vex on Tarnished",
            "Hollow.  Node lists that come to you from your own hosts may be accepted,",
            "since they came from Cinder Vault too.",
        }},
        {ParagraphKind::Bullet, {
            "Every file that reaches you through the file backbone goes up on your board",
            "for your users to download.  The only exceptions are the special-interest",
            "file backbone echoes, which you may carry or skip.",
        }},
        {ParagraphKind::Bullet, {
            "Hosts pass every new node list on to their nodes at once, not at the next",
            "poll or the end of the week.  A node running on an old node list cannot reach",
            "the boards that joined since it was made.",
        }},
        {ParagraphKind::Bullet, {
            "Every sysop follows the ShadeMesh Administration echo, which carries",
            "everything you need to know about the network.  You are encouraged to post",
            "there as well, and in the other echoes too: a network is only as lively as",
            "the people who write in it.",
        }},
        {ParagraphKind::Bullet, {
            "If your board will be down for a long time, tell your feed through the",
            "Administration echo or by netmail before it goes.  Your feed reports it to",
            "the International Host, so that your board is not deleted from the node list",
            "for inactivity while it is away.  A board that simply vanishes without a word",
            "is taken off the list.",
        }},
    },
    {  // screen 3
        {ParagraphKind::IndentedBullet, {
            "A newly accepted board sends its first message through the network within",
            "one week of its confirmation, or it is deleted from the next node list.  Only",
            "sysops who have run a network node before, or who can be set up within that",
            "week, should apply.  If you know that you will need longer than a week, tell",
            "the coordinator before the week is out, so that your board is not deleted",
            "with the ones that never showed up.",
        }},
        {ParagraphKind::Bullet, {
            "Until Cinder Vault is back up, applications go to Ochre Vex on Tarnished",
            "Hollow.  Send yours through the board's matrix options or, better, log on and",
            "apply for an account there.  Once you are accepted, Ochre Vex sends you the",
            "node list by e-mail on Tarnished Hollow.",
            "Tarnished Hollow: (613) 555-0148",
        }},
        {ParagraphKind::Bullet, {
            "Current SMi sysops may not admit nodes themselves.  An application that",
            "reaches one of you is forwarded to the coordinator untouched.  A sysop found",
            "adding a node to the node list on their own is removed from the network,",
            "unless there is a very good reason for it.  Nodes come in through the",
            "coordinator or not at all; that is how we know who is on the network.",
        }},
    },
    {  // screen 4
        {ParagraphKind::IndentedBullet, {
            "Node lists are never passed on.  They are no longer part of the application",
            "packages, and they are issued only from the coordinator's system.  If you are",
            "offered a node list from anywhere else, send it to the coordinator with every",
            "detail you have of who gave it to you.  A node list that is passed around",
            "ends up in the wrong hands sooner or later, and then the whole network pays",
            "for it.  The one exception is a host handing the new node list to its own",
            "nodes, as it must.",
        }},
        {ParagraphKind::Bullet, {
            "Sysops review every new application package when it comes out.  Each one",
            "carries the revisions and changes in the network since the last package, and",
            "you are expected to know them.",
        }},
        {ParagraphKind::Plain, {
            "That's about all the rules there are.  Very simple and very easy to live by.",
            "The rules are there to be followed, not argued over.  When the coordinator says",
            "that a user must be banned from the network, the sysop revokes that user's",
            "access at once, with no questions asked and no second thoughts.  If you cannot",
            "follow rules as simple as these, you had better look for another network.",
            "There are plenty of them.",
        }},
    },
}};
