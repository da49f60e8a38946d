// The profile as connected people see it: the photo, the line, what is shared and how people find you.
import { useState } from "react";
import { useAppCore } from "../../core/context.tsx";
import { Button } from "../../kit/button.tsx";
import { TextField } from "../../kit/fields.tsx";
import { Page } from "../../kit/page.tsx";
import { FIND_ME_TITLE, FindMeSwitch, findMeText } from "../../kit/people/find-me.tsx";
import { queryKeys } from "../../lib/query-keys.ts";
import { TIMING } from "../../lib/timing.ts";
import { withReadsHeld } from "../../core/held-reads.ts";
import { undoToast } from "../../core/toasts.ts";
import { useConnectMe, useConnections } from "../../services/people/connections.ts";
import { photoFromFile, PHOTO_TYPES } from "../../services/you/photo.ts";
import { useProfile, type Profile } from "../../services/you/hooks.ts";
import { YOU_BACK, failed, Loading, RowGroup, Row, ProfileCard, LoadFailed } from "./parts.tsx";

function LineEditor({ profile }: { profile: Profile }) {
  const core = useAppCore();
  const [editing, setEditing] = useState<string | null>(null);
  const setLine = (line: string | null) =>
    withReadsHeld(core.queryClient, [queryKeys.youProfile()], async () => {
      const answer = (await core.api.updateProfile({ line })) as Record<string, unknown>;
      core.queryClient.setQueryData(queryKeys.youProfile(), (answer.profile ?? answer) as Profile);
    });
  const save = async () => {
    const line = (editing ?? "").trim();
    const before = profile.line ?? null;
    try {
      await setLine(line === "" ? null : line);
    } catch {
      return failed(core);
    }
    setEditing(null);
    undoToast(core.toasts, { tone: "info", text: line === "" ? "Your line is removed." : "Your line is saved." }, () => setLine(before).catch(() => failed(core)));
  };
  if (editing === null)
    return (
      <Row
        title="Your line"
        sub={profile.line || "A line about you"}
        end={
          <Button size="sm" variant="ghost" onClick={() => setEditing(profile.line ?? "")}>
            Edit
          </Button>
        }
      />
    );
  return (
    <Row title="Your line">
      <TextField aria-label="Your line" value={editing} maxLength={120} onChange={(event) => setEditing(event.currentTarget.value)} />
      <div className="you-inline">
        <Button size="sm" variant="primary" onClick={() => void save()}>
          Save
        </Button>
        <Button size="sm" variant="ghost" onClick={() => setEditing(null)}>
          Cancel
        </Button>
      </div>
    </Row>
  );
}

function PhotoRow({ profile }: { profile: Profile }) {
  const core = useAppCore();
  const [busy, setBusy] = useState(false);
  const say = (tone: "info" | "danger", text: string) => core.toasts.push({ tone, text, durationMs: TIMING.NOTICE_TOAST_MS });
  const choose = async (file: File | undefined) => {
    if (!file) return;
    setBusy(true);
    try {
      const photo = await photoFromFile(file);
      if (photo === null) return say("danger", "Couldn’t use that photo. Try another.");
      await withReadsHeld(core.queryClient, [queryKeys.youProfile()], () => core.api.putPhoto({ data_url: photo }));
      void core.queryClient.invalidateQueries({ queryKey: queryKeys.youProfile() });
      say("info", "Your photo is set. People you’re connected with see it.");
    } catch {
      say("danger", "Couldn’t use that photo. Try another.");
    } finally {
      setBusy(false);
    }
  };
  const remove = async () => {
    try {
      await withReadsHeld(core.queryClient, [queryKeys.youProfile()], async () => {
        await core.api.deletePhoto();
        core.queryClient.setQueryData<Profile>(queryKeys.youProfile(), (current) => ({ ...(current ?? profile), photo: null }));
      });
      say("info", "Your photo is removed. People see your initials.");
    } catch {
      failed(core);
    }
  };
  return (
    <Row
      title="Photo"
      sub="Your initials until you add one"
      end={
        <div className="you-inline">
          <label className="btn btn--sm press" aria-busy={busy}>
            {profile.photo ? "Change" : "Add"}
            <input type="file" className="sr-only" accept={PHOTO_TYPES.join(",")} disabled={busy} onChange={(event) => void choose(event.currentTarget.files?.[0])} />
          </label>
          {profile.photo && (
            <Button size="sm" variant="ghost" onClick={() => void remove()}>
              Remove
            </Button>
          )}
        </div>
      }
    />
  );
}

function Sharing() {
  const me = useConnectMe().data;
  const on = me?.on === true;
  const links = useConnections(on).data ?? [];
  return (
    <>
      <RowGroup label="What you share, and with whom" aside={on ? `${links.length} connected ${links.length === 1 ? "person" : "people"}` : undefined}>
        <Row title="Meetings and calls you’re both in" sub="With each person you’re connected with, on both your days" />
        <Row title="Never the rest of your day" sub="Apps, places, health, journal, Insights, or how long anyone worked." />
      </RowGroup>
      {me && (
        <RowGroup label="How people find you">
          {on ? (
            <Row title={FIND_ME_TITLE} sub={findMeText(me.find_me === true)} end={<FindMeSwitch me={me} />} />
          ) : (
            <p className="small muted">People is off: nobody sees your profile.</p>
          )}
        </RowGroup>
      )}
    </>
  );
}

export function ProfilePage() {
  const profileQuery = useProfile();
  const profile = profileQuery.data;
  return (
    <Page title="Your profile" back={YOU_BACK} sub="How people you’re connected with see you. Nobody else can find or open it.">
      <ProfileCard link={false} />
      {profileQuery.isLoading && <Loading label="Loading your profile" />}
      <LoadFailed queries={[profileQuery]} />
      {profile && (
        <RowGroup>
          <PhotoRow profile={profile} />
          <LineEditor profile={profile} />
        </RowGroup>
      )}
      <Sharing />
    </Page>
  );
}
