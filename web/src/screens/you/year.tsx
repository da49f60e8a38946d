// The year so far, told in sentences with their figures in bold and three numbers.
import { Page } from "../../kit/page.tsx";
import { useYear } from "../../services/you/hooks.ts";
import { splitSentence } from "../../services/you/texts.ts";
import { YOU_BACK, Loading, RowGroup, Row, LoadFailed } from "./parts.tsx";

const shortDate = (day: string) => {
  const [, month, date] = day.slice(0, 10).split("-").map(Number);
  const months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
  return `${date} ${months[(month ?? 1) - 1]}`;
};

export function YearPage() {
  const yearQuery = useYear();
  const year = yearQuery.data;
  const empty = year && year.sentences.length === 0 && year.numbers.length === 0;
  return (
    <Page
      title={year ? `${year.year} so far` : "Your year"}
      back={YOU_BACK}
      sub={year ? `${shortDate(year.from)} to ${shortDate(year.to)}. Only you see it.` : undefined}
    >
      {yearQuery.isLoading && <Loading label="Loading your year" />}
      <LoadFailed queries={[yearQuery]} />
      {empty && <p className="small muted">Your year shows here once something is logged this year.</p>}
      {year && !empty && (
        <>
          {year.sentences.map((sentence, index) => {
            const parts = splitSentence(sentence.text, sentence.figure);
            return (
              <p key={index}>
                {parts ? (
                  <>
                    {parts.before}
                    <strong>{parts.figure}</strong>
                    {parts.after}
                  </>
                ) : (
                  sentence.text
                )}
              </p>
            );
          })}
          {year.numbers.length > 0 && (
            <RowGroup label="The year in three numbers">
              {year.numbers.map((number) => (
                <Row key={number.label} title={String(number.value)} sub={number.label} />
              ))}
            </RowGroup>
          )}
          <p className="small muted">Told from your own logs, in plain numbers: never a score, never a reason why.</p>
        </>
      )}
    </Page>
  );
}
