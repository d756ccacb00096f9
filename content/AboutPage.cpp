/*
 * Supplies the prose of one information screen as three plain paragraphs, each string being one
 * finished row that was broken by hand.
 */
#include "content/AboutPage.h"

// Nothing rewraps these strings, so an edit that lengthens a row has to move words on to the next
// by hand. The rows add up to 7 + 3 + 3, and with the two empty rows between paragraphs RowsUsed
// gives 15.
const ProseScreen AboutParagraphs = {
    {ParagraphKind::Plain, {
        "ShadeMesh International began as the official distribution network of",
        "Nullspire, a group that Varrik was a member of at the time.  He founded it to",
        "carry the group's releases and talk between its boards.  Nullspire has since",
        "collapsed, and SMi lives on as an independent underground network.  Our hope is",
        "to grow as large in our scene as the biggest public-domain network is in",
        "theirs.  Any group is welcome to a support echo of its own here, as long as at",
        "least 5 of the group's boards carry the network.",
    }},
    {ParagraphKind::Plain, {
        "What is SMi, then?  A handful of message areas where people who live in the",
        "underground come to talk about it: the scene, the boards, the groups, the",
        "hardware and the phone lines that keep it all running.",
    }},
    {ParagraphKind::Plain, {
        "We want boards from every area code, but no more than about 3 to 4 per city, so",
        "that each node still means something in its own calling area.",
        "Exceptions will be made if you are deemed worthy.",
    }},
};
