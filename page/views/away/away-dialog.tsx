import { useCallback, useEffect, useRef, useState } from "react";
import { recordIntent } from "../../store/intents";
import { awayIntents } from "../../store/sync/journal";
import type { Task } from "../../store/task";
import { setAwayThreshold } from "../../host-commands";
import {
  AWAY_EVENT,
  answerAway,
  formatAwayDuration,
  nextAwayQuestion,
  parseAwayMessage,
  type AwayAnswer,
  type AwayQuestion,
} from "../../store/away";
import { useSettings } from "../../store/settings";
import { useTaskList } from "../../store/tasks-store";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "../../widgets/alert-dialog";

const clockTime = new Intl.DateTimeFormat("en-IN", {
  hour: "2-digit",
  minute: "2-digit",
  hourCycle: "h23",
});

/** Listens for the host's reports of time away and holds the question they raise. */
function useAwayQuestion() {
  const { tasks, changeTasks } = useTaskList();
  const { awayThresholdMinutes } = useSettings();
  const [question, setQuestion] = useState<AwayQuestion | null>(null);
  // Read inside the listener, which is registered once.
  const latest = useRef({ tasks, thresholdMs: awayThresholdMinutes * 60_000 });
  useEffect(() => {
    latest.current = { tasks, thresholdMs: awayThresholdMinutes * 60_000 };
  }, [tasks, awayThresholdMinutes]);
  useEffect(() => setAwayThreshold(awayThresholdMinutes), [awayThresholdMinutes]);
  const openQuestion = useRef<AwayQuestion | null>(null);
  const seen = useRef(new Set<string>());

  useEffect(() => {
    const onAway = (event: Event) => {
      const message = parseAwayMessage((event as CustomEvent<unknown>).detail);
      if (message === null || seen.current.has(message.id)) return;
      seen.current.add(message.id);
      const { tasks: list, thresholdMs } = latest.current;
      const next = nextAwayQuestion(openQuestion.current, message, list, thresholdMs);
      openQuestion.current = next;
      setQuestion(next);
    };
    window.addEventListener(AWAY_EVENT, onAway);
    return () => window.removeEventListener(AWAY_EVENT, onAway);
  }, []);

  // A discard that found no time to take off (the list changed under the question), said
  // instead of passing in silence.
  const [nothingDiscarded, setNothingDiscarded] = useState<AwayQuestion | null>(null);

  const answer = useCallback(
    (choice: AwayAnswer) => {
      const open = openQuestion.current;
      if (open === null) return;
      openQuestion.current = null;
      setQuestion(null);
      if (choice === "keep") return;
      // The answer is applied to the list as stored, with the instant the absence began. What
      // it took off is read from its first application; a later one (after a failed save)
      // applies the same answer again.
      const now = Date.now();
      let discardedMs: number | undefined;
      let before: Task[] = [];
      changeTasks((list) => {
        const outcome = answerAway(list, open, now, choice);
        if (discardedMs === undefined) before = list;
        discardedMs ??= outcome.discardedMs;
        return outcome.tasks;
      });
      if (discardedMs === 0) setNothingDiscarded(open);
      // Other devices take the same answer: the stretch cut, the run ended and begun again.
      else for (const intent of awayIntents(before, open, now, choice)) recordIntent(intent);
    },
    [changeTasks],
  );

  return { question, answer, nothingDiscarded, dismiss: () => setNothingDiscarded(null) };
}

/**
 * Asks what to do with time the timer ran while the user was away. Until answered the timer
 * runs on; Escape or closing keeps the time, so nothing is dropped without an explicit choice.
 */
export function AwayDialog() {
  const { question, answer, nothingDiscarded, dismiss } = useAwayQuestion();
  // The last question stays drawn while the dialog animates out.
  const [shown, setShown] = useState<AwayQuestion | null>(null);
  if (question !== null && question !== shown) setShown(question);
  const [told, setTold] = useState<AwayQuestion | null>(null);
  if (nothingDiscarded !== null && nothingDiscarded !== told) setTold(nothingDiscarded);

  return (
    <>
      <AlertDialog
        open={question !== null}
        onOpenChange={(open) => {
          if (!open) answer("keep");
        }}
      >
        {shown !== null && (
          <AlertDialogContent data-slot="away-dialog">
            <AlertDialogHeader>
              <AlertDialogTitle>
                You were away for {formatAwayDuration(shown.until - shown.since)}
              </AlertDialogTitle>
              <AlertDialogDescription>
                “{shown.taskName}” kept running since {clockTime.format(shown.since)}. Keep that
                time on the task, or discard it?
              </AlertDialogDescription>
            </AlertDialogHeader>
            <AlertDialogFooter>
              <AlertDialogCancel>Keep</AlertDialogCancel>
              <AlertDialogAction variant="outline" onClick={() => answer("discard-and-stop")}>
                Discard and stop
              </AlertDialogAction>
              <AlertDialogAction onClick={() => answer("discard")}>Discard</AlertDialogAction>
            </AlertDialogFooter>
          </AlertDialogContent>
        )}
      </AlertDialog>
      <AlertDialog
        open={nothingDiscarded !== null}
        onOpenChange={(open) => {
          if (!open) dismiss();
        }}
      >
        {told !== null && (
          <AlertDialogContent data-slot="away-nothing-discarded">
            <AlertDialogHeader>
              <AlertDialogTitle>No time was discarded</AlertDialogTitle>
              <AlertDialogDescription>
                Nothing was taken off “{told.taskName}”: it has no time recorded between{" "}
                {clockTime.format(told.since)} and {clockTime.format(told.until)} any more.
              </AlertDialogDescription>
            </AlertDialogHeader>
            <AlertDialogFooter>
              <AlertDialogCancel>OK</AlertDialogCancel>
            </AlertDialogFooter>
          </AlertDialogContent>
        )}
      </AlertDialog>
    </>
  );
}
