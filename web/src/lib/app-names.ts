// The names applications are shown by, from process names (Code.exe) or app keys (whatsapp.root).

const displayNames: Record<string, string> = {
  windowsterminal: "Windows Terminal",
  "whatsapp.root": "WhatsApp",
  whatsapp: "WhatsApp",
  chrome: "Chrome",
  msedge: "Edge",
  firefox: "Firefox",
  arc: "Arc",
  code: "VS Code",
  slack: "Slack",
  zoom: "Zoom",
  teams: "Teams",
  "ms-teams": "Teams",
  explorer: "File Explorer",
  finder: "Finder",
  figma: "Figma",
  notion: "Notion",
  outlook: "Outlook",
  winword: "Word",
  excel: "Excel",
  powerpnt: "PowerPoint",
  "quv-desktop": "QUV",
  quv: "QUV",
  // Names a Linux desktop records for programs its process names call otherwise (gnome-terminal-server, soffice.bin).
  "gnome-terminal": "GNOME Terminal",
  libreoffice: "LibreOffice",
};

/** Launchers and system surfaces: time in them is never an application of a device lane. */
const systemShells = new Set([
  "one ui home",
  "pixel launcher",
  "system launcher",
  "miui home",
  "launcher3",
  "quickstep",
  "android system",
  "intentresolver",
  "system ui",
  "searchhost",
  "searchapp",
  "lockapp",
  "shellexperiencehost",
  "startmenuexperiencehost",
  "loginwindow",
  "usernotificationcenter",
  "dock",
]);

// Direction marks that window titles and process lists carry around names.
const directionMarks = /[\u200E\u200F\u202A-\u202E\u2066-\u2069]/g;
const exeSuffix = /\.exe$/i;

const cleaned = (name: string) => name.replace(directionMarks, "").trim();

export function appDisplayName(name: string): string {
  const clean = cleaned(name);
  const bare = clean.replace(exeSuffix, "");
  const known = displayNames[bare.toLowerCase()];
  if (known) return known;
  if (clean === clean.toLowerCase()) {
    const stem = bare.replace(/\.root$/, "").replace(/-desktop$/, "");
    return stem.charAt(0).toUpperCase() + stem.slice(1);
  }
  return bare;
}

export function isSystemShell(name: string): boolean {
  return systemShells.has(cleaned(name).toLowerCase().replace(exeSuffix, ""));
}
