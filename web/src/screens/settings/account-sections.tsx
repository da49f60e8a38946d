// The sections that change the account itself: the agreement, signing out and deleting the account; the devices
// signed in; and the work domains that make meetings lean to Work.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { ApiError, NetworkError } from "../../client/errors.ts";
import type { Device } from "../../client/schemas/account.ts";
import type { LifeArea } from "../../client/schemas/catalogue.ts";
import { useAppCore, useMe, useTick, useTimeZone } from "../../core/context.tsx";
import { undoToast } from "../../core/toasts.ts";
import { Button } from "../../kit/button.tsx";
import { Chip } from "../../kit/chips.tsx";
import { InlineConfirm } from "../../kit/controls/inline-confirm.tsx";
import { ColourPicker, categoryColor } from "../../kit/controls/pickers.tsx";
import { areaCategory, categoryTint } from "../../kit/tints.ts";
import { agoText, clockTime, dayOf, shortDayLabel } from "../../lib/time.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { TIMING } from "../../lib/timing.ts";
import { useDevices } from "../../services/connections/use-connections.ts";
import { CATALOGUE_TEXT, catalogueEdits } from "../../services/projects/catalogue-edits.ts";
import { useAccountSettings } from "../../services/settings/hooks.ts";
import { patchSettings } from "../../services/settings/patches.ts";
import { addDomain, DOMAIN_COPY, WORK_DOMAINS_MAX, WORK_DOMAIN_TEXT_MAX } from "../../services/settings/work-domains.ts";
import { LoadFailed, Loading, Row, RowGroup, SettingsBlock } from "./rows.tsx";

const OFFLINE = "You’re offline. Nothing changed.";
const WRONG = "Something went wrong. Try again.";

// ---- devices ----

const PLATFORM_NAMES: Record<string, string> = { windows: "Windows", mac: "Mac", android: "Android", ios: "iPhone", assistant: "AI assistant", web: "Web" };
const lastActive = (device: Device) => Date.parse(device.last_seen_at ?? device.created_at);

/** "Active now", "Not seen yet", or when it was last seen. */
export function deviceActivity(device: Device, now: number, zone: string): string {
  if (device.current) return "Active now";
  if (!device.last_seen_at) return "Not seen yet";
  const seen = Date.parse(device.last_seen_at);
  return now - seen < 5 * 60_000 ? "Active now" : `Last seen ${agoText(seen, now, zone)}`;
}

export function DevicesSection() {
  const core = useAppCore();
  const queryClient = useQueryClient();
  const zone = useTimeZone();
  const now = useTick(60_000);
  const query = useDevices();
  if (query.error && !query.data) return <LoadFailed error={query.error} retry={() => void query.refetch()} />;
  if (!query.data) return <Loading label="Your devices" />;
  const live = query.data
    .filter((device) => !device.revoked_at)
    .sort((a, b) => Number(b.current) - Number(a.current) || lastActive(b) - lastActive(a));
  const devices = live.filter((device) => device.platform !== "assistant");
  const assistants = live.filter((device) => device.platform === "assistant");

  const signOut = async (device: Device) => {
    const key = queryKeys.devices();
    const before = queryClient.getQueryData<Device[]>(key);
    queryClient.setQueryData<Device[]>(key, (list) => list?.filter((entry) => entry.id !== device.id));
    try {
      await core.api.revokeDevice(device.id);
    } catch (error) {
      if (!(error instanceof ApiError && error.status === 404)) {
        if (before) queryClient.setQueryData(key, before);
        core.toasts.push({ tone: "danger", text: error instanceof NetworkError ? OFFLINE : WRONG, durationMs: TIMING.NOTICE_TOAST_MS });
        return;
      }
    }
    if (!device.current)
      core.toasts.push({ tone: "info", text: device.platform === "assistant" ? `${device.name} revoked` : `${device.name} signed out`, durationMs: TIMING.NOTICE_TOAST_MS });
  };

  const row = (device: Device) => (
    <Row
      key={device.id}
      title={
        <>
          {device.name} {device.current && <Chip>This device</Chip>}
        </>
      }
      sub={`${PLATFORM_NAMES[device.platform] ?? device.platform} · ${deviceActivity(device, now, zone)}`}
      end={
        <InlineConfirm
          label="Sign out"
          question={device.current ? "Sign out this device?" : `Sign out ${device.name}?`}
          detail={device.current ? "You’ll go back to the sign-in screen." : "It has to sign in again to sync."}
          cancelLabel="Cancel"
          onConfirm={() => signOut(device)}
        />
      }
    />
  );

  return (
    <SettingsBlock title="Your devices" sub="Every device signed in to your account.">
      <RowGroup label="Devices">{devices.length <= 1 && assistants.length === 0 ? <>{devices.map(row)}<p className="small muted">No other devices yet. Sign in on your phone or laptop to see them here.</p></> : devices.map(row)}</RowGroup>
      {assistants.length > 0 && <RowGroup label="AI assistants">{assistants.map(row)}</RowGroup>}
      <RowGroup label="On your phone">
        <p className="small muted">Set on the phone itself; what they keep comes up here too.</p>
        <Row title="Remember the words on screen" sub="The phone keeps the words of what you capture, so you can find it later." end={<Chip>On the phone</Chip>} />
        <Row title="Instagram’s link by itself" sub="A shared Instagram post keeps only its link." end={<Chip>On the phone</Chip>} />
      </RowGroup>
    </SettingsBlock>
  );
}

// ---- work domains ----

export function WorkDomainsSection() {
  const core = useAppCore();
  const { settings, error, retry } = useAccountSettings();
  const [text, setText] = useState("");
  const [problem, setProblem] = useState<string | null>(null);
  if (error && !settings) return <LoadFailed error={error} retry={retry} />;
  if (!settings) return <Loading label="Work domains" />;
  const list = settings.work_domains;
  const add = async () => {
    const outcome = addDomain(list, text);
    if ("problem" in outcome) {
      setProblem(outcome.problem);
      return;
    }
    setProblem(null);
    if (await patchSettings(core, { work_domains: outcome.list })) setText("");
  };
  const remove = async (domain: string) => {
    const at = list.indexOf(domain);
    if (!(await patchSettings(core, { work_domains: list.filter((entry) => entry !== domain) }))) return;
    undoToast(core.toasts, { tone: "info", text: DOMAIN_COPY.removed(domain), durationMs: TIMING.NOTICE_TOAST_MS }, () => {
      const now = (core.queryClient.getQueryData<{ settings: { work_domains: string[] } }>(queryKeys.settings())?.settings.work_domains ?? []).filter((entry) => entry !== domain);
      if (now.length >= WORK_DOMAINS_MAX) {
        core.toasts.push({ tone: "warning", text: DOMAIN_COPY.full, durationMs: TIMING.NOTICE_TOAST_MS });
        return;
      }
      void patchSettings(core, { work_domains: [...now.slice(0, at), domain, ...now.slice(at)] });
    });
  };
  return (
    <SettingsBlock
      title="Work domains"
      sub="People in your meetings with an email on one of these count as colleagues, so those meetings lean to Work. A Google Workspace account you connect adds its own."
    >
      <RowGroup>
        {list.length === 0 ? (
          <p className="small muted">None yet.</p>
        ) : (
          list.map((domain) => (
            <Row
              key={domain}
              title={domain}
              end={
                <Button size="sm" variant="quiet" aria-label={`Remove ${domain}`} onClick={() => void remove(domain)}>
                  Remove
                </Button>
              }
            />
          ))
        )}
      </RowGroup>
      <form
        className="set-row__end"
        onSubmit={(event) => {
          event.preventDefault();
          void add();
        }}
      >
        <input
          className="input"
          aria-label="Work domain"
          placeholder="example.com"
          maxLength={WORK_DOMAIN_TEXT_MAX}
          value={text}
          onChange={(event) => setText(event.target.value)}
        />
        <Button size="sm" type="submit">
          Add
        </Button>
      </form>
      {problem && (
        <p role="alert" className="small">
          {problem}
        </p>
      )}
    </SettingsBlock>
  );
}

// ---- account ----

const DELETE_ERRORS: Record<number, string> = {
  400: "That code didn't work. Check it, or send a new one.",
  429: "That’s 3 codes this hour. Try again later.",
  502: "Couldn’t send the email. Try again.",
};
const deleteError = (error: unknown) =>
  error instanceof NetworkError
    ? OFFLINE
    : error instanceof ApiError && Object.hasOwn(DELETE_ERRORS, error.status)
      ? DELETE_ERRORS[error.status]!
      : "Couldn’t delete the account. Nothing was deleted; try again.";

function DeleteAccount() {
  const core = useAppCore();
  const zone = useTimeZone();
  const [step, setStep] = useState<"idle" | "explain" | "code">("idle");
  const [until, setUntil] = useState<number | null>(null);
  const [code, setCode] = useState("");
  const [busy, setBusy] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const request = async () => {
    setBusy(true);
    setProblem(null);
    try {
      const answer = (await core.api.requestAccountDeletion()) as { expires_at?: unknown };
      setUntil(typeof answer.expires_at === "string" ? Date.parse(answer.expires_at) : null);
      setStep("code");
    } catch (error) {
      setProblem(deleteError(error));
    } finally {
      setBusy(false);
    }
  };
  const confirm = async () => {
    if (code.length !== 6) return;
    setBusy(true);
    setProblem(null);
    try {
      await core.api.confirmAccountDeletion(code);
    } catch (error) {
      setProblem(deleteError(error));
    } finally {
      setBusy(false);
    }
  };
  const keep = () => {
    setCode("");
    setProblem(null);
    setStep("idle");
  };
  return (
    <RowGroup label="Delete account">
      {/* Each card of the section says what it does and holds its one button at the row's end, as the others do. */}
      <Row
        title="Deletes your timeline, logs, projects, rules and connections at once, on every device. There’s no undo."
        end={
          step === "idle" && (
            <Button size="sm" className="set-delete" onClick={() => setStep("explain")}>
              Delete account…
            </Button>
          )
        }
      />
      {step === "explain" && (
        <>
          <p>We’ll email you a 6-digit code to confirm it’s you.</p>
          <span className="set-row__end">
            <Button variant="danger" size="sm" busy={busy} onClick={() => void request()}>
              Email me a code
            </Button>
            <Button variant="quiet" size="sm" onClick={keep}>
              Keep my account
            </Button>
          </span>
        </>
      )}
      {step === "code" && (
        <>
          {until !== null && !Number.isNaN(until) && <p>Code sent. It works until {clockTime(until, zone)}.</p>}
          <input
            className="input"
            aria-label="6-digit code"
            placeholder="••••••"
            inputMode="numeric"
            autoComplete="one-time-code"
            autoFocus
            value={code}
            onChange={(event) => setCode(event.target.value.replace(/\D/g, "").slice(0, 6))}
            onKeyDown={(event) => {
              if (event.key === "Enter") void confirm();
            }}
          />
          <span className="set-row__end">
            <Button variant="danger" size="sm" busy={busy} disabled={code.length !== 6} onClick={() => void confirm()}>
              Delete everything
            </Button>
            <Button variant="quiet" size="sm" onClick={() => void request()}>
              Send a new code
            </Button>
            <Button variant="quiet" size="sm" onClick={keep}>
              Keep my account
            </Button>
          </span>
        </>
      )}
      {problem && (
        <p role="alert" className="small">
          {problem}
        </p>
      )}
    </RowGroup>
  );
}

export function AccountSection() {
  const core = useAppCore();
  const zone = useTimeZone();
  const me = useMe();
  const [signingOut, setSigningOut] = useState(false);
  const consent = me.data?.ai_consent;
  const withdraw = async () => {
    try {
      const answer = await core.api.withdrawAiConsent();
      core.queryClient.setQueryData(queryKeys.me(), (current: typeof me.data) => (current ? { ...current, ai_consent: answer.ai_consent } : current));
      core.toasts.push({ tone: "info", text: "Withdrawn. New logs will wait.", durationMs: TIMING.NOTICE_TOAST_MS });
    } catch (error) {
      core.toasts.push({ tone: "danger", text: error instanceof NetworkError ? OFFLINE : WRONG, durationMs: TIMING.NOTICE_TOAST_MS });
    }
  };
  const agree = async () => {
    if (!consent) return;
    try {
      const answer = await core.api.giveAiConsent(consent.required_version);
      core.queryClient.setQueryData(queryKeys.me(), (current: typeof me.data) => (current ? { ...current, ai_consent: answer.ai_consent } : current));
    } catch (error) {
      core.toasts.push({ tone: "danger", text: error instanceof NetworkError ? OFFLINE : WRONG, durationMs: TIMING.NOTICE_TOAST_MS });
    }
  };
  return (
    <SettingsBlock title="Account" sub="Your agreement, this device’s sign-in, and your account.">
      <RowGroup label="Understanding your logs">
        {!consent ? (
          <Loading label="Understanding your logs" />
        ) : consent.current ? (
          <Row
            title={consent.given_at ? `You agreed on ${shortDayLabel(dayOf(Date.parse(consent.given_at), zone))}: logs go to OpenAI to be understood.` : "Thanks. Your logs will be understood from now on."}
            end={
              <InlineConfirm
                triggerVariant="secondary"
                label="Withdraw"
                question="Withdraw your agreement?"
                detail="New logs will wait until you agree again. Logs already understood stay as they are."
                cancelLabel="Cancel"
                onConfirm={withdraw}
              />
            }
          />
        ) : (
          <Row title="Logs wait on the server until you agree." sub={consent.notice} end={<Button variant="primary" size="sm" onClick={() => void agree()}>Agree</Button>} />
        )}
      </RowGroup>
      <RowGroup label="Sign out">
        <Row
          title="Sign out of QUV on this device."
          end={
            <Button
              size="sm"
              busy={signingOut}
              onClick={async () => {
                setSigningOut(true);
                try {
                  await core.api.signOut();
                } finally {
                  setSigningOut(false);
                }
              }}
            >
              Sign out
            </Button>
          }
        />
      </RowGroup>
      <DeleteAccount />
    </SettingsBlock>
  );
}

// ---- life areas ----

function AreaEditor({ area, areas, onDone }: { area: LifeArea | null; areas: readonly LifeArea[]; onDone(): void }) {
  const core = useAppCore();
  const edits = catalogueEdits(core);
  const [name, setName] = useState(area?.name ?? "");
  const [color, setColor] = useState<string | null>(area ? area.color : categoryColor.teal);
  const [problem, setProblem] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const save = async () => {
    const trimmed = name.trim();
    if (!trimmed) return setProblem("Give it a name.");
    if (areas.some((other) => other.id !== area?.id && other.name.trim().toLowerCase() === trimmed.toLowerCase()))
      return setProblem(CATALOGUE_TEXT.nameTaken);
    const chosen = color ?? categoryColor.teal;
    setBusy(true);
    const result = area ? await edits.saveArea(area, { name: trimmed, color: chosen }) : await edits.createArea(trimmed, chosen);
    setBusy(false);
    if (result.ok) onDone();
    else setProblem(result.error);
  };
  const archive = async (row: LifeArea) => {
    setBusy(true);
    const done = await edits.setAreaArchived(row, !row.archived);
    setBusy(false);
    if (done) onDone();
  };
  return (
    <form
      className="set-editor"
      onSubmit={(event) => {
        event.preventDefault();
        void save();
      }}
    >
      <label className="set-editor__field">
        <span className="small">Name</span>
        <input className="input" maxLength={200} placeholder="e.g. Learning" value={name} onChange={(event) => setName(event.target.value)} />
      </label>
      <ColourPicker label="Colour" value={color} areaKey={area?.key ?? null} onChange={setColor} />
      {problem && (
        <p role="alert" className="small">
          {problem}
        </p>
      )}
      <span className="set-row__end">
        <Button type="submit" size="sm" variant="primary" busy={busy}>
          {area ? "Save" : "Add area"}
        </Button>
        <Button size="sm" variant="quiet" onClick={onDone}>
          Cancel
        </Button>
        {area && !area.is_default && (
          <Button size="sm" variant="quiet" busy={busy} onClick={() => void archive(area)}>
            {area.archived ? "Bring back" : "Archive"}
          </Button>
        )}
      </span>
    </form>
  );
}

export function LifeAreasSection() {
  const { api } = useAppCore();
  const query = useQuery({ queryKey: queryKeys.areas(), queryFn: async () => (await api.lifeAreas()).life_areas });
  const [open, setOpen] = useState<string | null>(null);
  if (query.error && !query.data) return <LoadFailed error={query.error} retry={() => void query.refetch()} />;
  if (!query.data) return <Loading label="Life areas" />;
  const areas = [...query.data].sort((a, b) => Number(a.archived) - Number(b.archived) || Number(b.is_default) - Number(a.is_default));
  return (
    <SettingsBlock title="Life areas" sub="Every block has one main area.">
      <RowGroup>
        {areas.map((area) => (
          <div key={area.id}>
            <button type="button" className="set-row set-row--link press" aria-expanded={open === area.id} onClick={() => setOpen(open === area.id ? null : area.id)}>
              <span className="set-dot" style={categoryTint(areaCategory(area))} aria-hidden="true" />
              <span className={area.archived ? "set-row__title muted" : "set-row__title"}>{area.name}</span>
              {area.is_default && <Chip>Default</Chip>}
              {area.archived && <Chip>Archived</Chip>}
            </button>
            {open === area.id && <AreaEditor area={area} areas={areas} onDone={() => setOpen(null)} />}
          </div>
        ))}
        {open === "new" ? (
          <AreaEditor area={null} areas={areas} onDone={() => setOpen(null)} />
        ) : (
          <Button size="sm" onClick={() => setOpen("new")}>
            Add area
          </Button>
        )}
      </RowGroup>
      <p className="small muted">Changes relabel today onwards; earlier days keep their labels.</p>
    </SettingsBlock>
  );
}
