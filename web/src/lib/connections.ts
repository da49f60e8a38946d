// What every connection the service can make tells the user, in the same plain terms: what it adds to the day, what
// QUV reads and never reads, what it needs, and what turning it off does. The Connections screens lay this out.

import { nameList } from "./labels.ts";

export interface LabelledList {
  label: string;
  items: readonly string[];
}

export interface ConnectionEntry {
  name: string;
  short: string;
  /** The name inside running text ("Turn on {listName}"). */
  listName: string;
  adds: string;
  reads: LabelledList;
  writes?: LabelledList;
  never: LabelledList;
  /** Rows of where or what, and what it needs there. */
  needs: readonly (readonly [string, string])[];
  unavailable?: string;
  deletes?: string;
  turnedOn?: string;
  attentionSpoken?: string;
}

const reads = (...items: string[]): LabelledList => ({ label: "QUV reads", items });
const never = (...items: string[]): LabelledList => ({ label: "QUV never reads", items });
const namesStayOnDelete = "The names it gave your stretches go. Your own logs stay.";

function assistant(name: string, example: string, planRow: readonly [string, string]): ConnectionEntry {
  return {
    name,
    short: "Ask about your time",
    listName: name,
    adds: `Ask ${name} about your time, like ${example}, and it answers from your QUV day.`,
    reads: {
      label: `${name} can`,
      items: [
        "Read and search your day, its totals and projects, and what’s running",
        "Find what you said and kept, in your own words",
        "Your journal, only while Use my journal is on",
        "Log, start or stop an activity when you ask, if you allow it",
      ],
    },
    never: {
      label: `${name} never gets`,
      items: ["Your sign-ins to Google or other services", "Access after you disconnect: it ends at once"],
    },
    needs: [planRow, ["Sign-in", "Your QUV account, with Google"]],
  };
}

export const connectionCatalogue = {
  calendar: {
    name: "Google Calendar",
    short: "Meetings on your day",
    listName: "Google Calendar",
    adds: "Your meetings appear on your day as they happen, and the ones ahead show as plans.",
    reads: reads("Each event’s title and time", "Who’s invited, and whether you’re going"),
    writes: { label: "QUV writes", items: ["Your plans, to its own “QUV plans” calendar; your other calendars never change"] },
    never: never("Event notes and attachments", "Your Gmail, contacts or files"),
    needs: [["Sign-in", "Your Google account, with permission to view events"]],
    unavailable: "Not set up",
    deletes: "Meetings from accounts you disconnected leave your days.",
  },
  notifications: {
    name: "Notifications",
    short: "Checks in one tap",
    listName: "Notifications",
    adds: "QUV’s checks come as notifications, so most take one tap without opening the app.",
    reads: { label: "QUV sends", items: ["A check when it can’t tell what you did", "A note when a plan is up next"] },
    never: {
      label: "QUV never",
      items: ["Reads your other notifications", "Asks in your quiet hours, apart from the day’s review as they begin"],
    },
    needs: [
      ["iPhone", "Your OK when asked; they come through Apple’s push service"],
      ["Android", "Your OK when asked; they come through Firebase Cloud Messaging"],
    ],
    turnedOn: "Notifications on. Checks can come as notifications.",
  },
  usage: {
    name: "App usage on this phone",
    short: "Phone time, by app",
    listName: "app usage",
    adds: "Time on your phone shows on your day, by app, so a scroll between meetings isn’t a mystery gap.",
    reads: reads("Which app was open, and for how long", "When the screen was on"),
    never: never("What you type, see or say in any app", "The names of apps you mark private"),
    needs: [
      ["Android", "Usage access, switched on in Settings"],
      ["iPhone", "Not available: iPhone doesn’t share app usage with apps"],
    ],
    unavailable: "Not on iPhone",
    turnedOn: "App usage on. Phone time will show on your day.",
  },
  activity: {
    name: "Apps on this computer",
    short: "Computer time, by app",
    listName: "apps on this computer",
    adds: "Time at this computer shows on your day, by app and website, so an hour at your desk isn’t a mystery gap.",
    reads: reads("Which app is in front, and for how long", "Window titles, read on this computer for the website and your project names"),
    never: never("What you type, or what’s inside your windows", "The titles themselves: they stay on this computer"),
    needs: [
      ["Mac", "Accessibility, for window titles; apps are recorded without it"],
      ["Windows", "Nothing to switch on"],
    ],
  },
  assistants: {
    name: "Other AI assistants",
    short: "Connected to your QUV day",
    listName: "other AI assistants",
    adds: "The other assistants you connected read your day and log for you when you ask.",
    reads: { label: "They can", items: ["Read your day, totals and projects", "Log, start or stop an activity when you ask"] },
    never: {
      label: "They never get",
      items: ["Your sign-ins to Google or other services", "Access after you disconnect: it ends at once"],
    },
    needs: [["To stop", "Disconnect it here; its access ends at once"]],
  },
  health: {
    name: "Health",
    short: "Sleep, workouts and steps",
    listName: "Health",
    adds: "Your sleep and your workouts appear on your day as QUV’s guess, so a morning run isn’t a gap and last night needs no checking.",
    reads: reads(
      "Sleep: when you slept",
      "Workouts: what kind, and when",
      "Steps: each day’s count, today’s so far too",
      "Calories: burned, and eaten if an app notes your meals (the number only)",
      "Weight and height: the latest",
    ),
    never: never(
      "Heart rate, routes, body fat, cycle, what a meal was or medical records",
      "Anything you don’t allow on Health Connect’s screen",
    ),
    needs: [
      ["Android", "Health Connect access to Sleep, Exercise and Steps, turned on on the phone"],
      ["iPhone", "Not yet: Apple Health comes with the iPhone app"],
    ],
  },
  places: {
    name: "Places",
    short: "Where you were",
    listName: "Places",
    adds: "Your stretches note where you were, like Office or Home, so work and the rest sort themselves.",
    reads: reads("Where you are, only while QUV is open on this phone", "Your computer’s Wi-Fi name, each minute it runs"),
    never: never("Your location in the background", "Coordinates: your pins stay on the phone that set them"),
    needs: [
      ["Phone", "Location “While using the app”, asked when you add a place"],
      ["Mac", "Location for QUV, asked once, to see the Wi-Fi name"],
    ],
    unavailable: "Set up on your phone",
    deletes: "Your stretches lose the places it noted. Your places stay.",
  },
  calls: {
    name: "Calls",
    short: "Calls on your day",
    listName: "calls",
    adds: "Your calls show on your day as their own stretches, and QUV asks once who a longer one was with.",
    reads: reads("That a call happened: when, how long, and whether you made it or took it"),
    never: never("Phone numbers, contacts or your call log", "What was said"),
    needs: [
      ["Android", "Your OK for QUV to see your phone’s calls"],
      ["iPhone", "Not available yet"],
    ],
    unavailable: "Android only",
    deletes: "Calls and their notes leave your days. What you said in a log stays.",
    attentionSpoken: "stopped, the phone permission is off",
  },
  outlook: {
    name: "Outlook Calendar",
    short: "Meetings on your day",
    listName: "Outlook Calendar",
    adds: "Meetings from Outlook appear on your day, just like Google Calendar’s.",
    reads: reads("Each event’s title, time and attendees", "Whether you’re going"),
    never: never("Event notes and attachments", "Your mail, contacts or files"),
    needs: [["Sign-in", "Your Microsoft work or personal account, with basic calendar access"]],
    deletes: "Meetings it brought leave your days. What you said about them stays.",
  },
  clickup: {
    name: "ClickUp",
    short: "Names from your tasks",
    listName: "ClickUp",
    adds: "Time you track in ClickUp names your stretches: an hour in VS Code becomes the task you timed.",
    reads: reads("Your own time entries: their task’s name and times"),
    never: never("Comments, docs or chat", "Other people’s time"),
    needs: [["Sign-in", "Your ClickUp account; you pick the Workspaces"]],
    deletes: namesStayOnDelete,
  },
  github: {
    name: "GitHub",
    short: "Names from pull requests",
    listName: "GitHub",
    adds: "Your pushes, pull requests and reviews name your coding stretches: “VS Code, 1 h 30 m” becomes “PR #12: Login API”.",
    reads: reads("Your pushes, pull requests and reviews: repository, number, title and time"),
    never: never("Your code, or what changed in it", "Commit messages", "Other people’s activity"),
    needs: [["Sign-in", "Your GitHub account, through QUV’s GitHub App"]],
    deletes: namesStayOnDelete,
  },
  linear: {
    name: "Linear",
    short: "Names from your issues",
    listName: "Linear",
    adds: "When you move an issue, it names the stretch you were working in.",
    reads: reads("Issues assigned to you: their names, and when you changed their status"),
    never: never("Comments and attachments", "Anything to change: QUV asks to read only"),
    needs: [["Sign-in", "Your Linear account, read-only"]],
    deletes: namesStayOnDelete,
  },
  jira: {
    name: "Jira",
    short: "Names from your worklogs",
    listName: "Jira",
    adds: "Time you log in Jira, and the issues you move, name your work stretches.",
    reads: reads("Your own worklogs: their issue and times", "When you moved an issue assigned to you"),
    never: never("Comments, descriptions or attachments", "Other people’s work"),
    needs: [["Sign-in", "Your Atlassian account, read-only"]],
    deletes: namesStayOnDelete,
  },
  notion: {
    name: "Notion",
    short: "Names from pages you edit",
    listName: "Notion",
    adds: "Pages you edit name the stretch you were writing in. Notion shows only each page’s latest edit.",
    reads: reads("The pages you share with QUV: their titles, and when you last edited them"),
    never: never("What the pages say", "Pages you don’t share with QUV"),
    needs: [["Sign-in", "Your Notion account; you pick the pages"]],
    deletes: namesStayOnDelete,
  },
  claude: assistant("Claude", "“How much did I focus this week?”", [
    "Claude",
    "Any plan; on Team and Enterprise, an Owner adds it",
  ]),
  chatgpt: assistant("ChatGPT", "“What did I work on yesterday?”", ["ChatGPT", "What ChatGPT can do depends on your ChatGPT plan"]),
} satisfies Record<string, ConnectionEntry>;

export type ConnectionKey = keyof typeof connectionCatalogue;

export function connectionEntry(key: string): ConnectionEntry | null {
  return Object.hasOwn(connectionCatalogue, key) ? connectionCatalogue[key as ConnectionKey] : null;
}

/** Several connections named inside one sentence: "app usage, Places and calls". */
export function connectionNames(keys: readonly ConnectionKey[]): string {
  return nameList(keys.map((key) => connectionCatalogue[key].listName));
}
