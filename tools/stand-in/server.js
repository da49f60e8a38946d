#!/usr/bin/env node
// Starts the stand-in service on a loopback port. Its first line of output is machine-readable:
//   QUV_STANDIN_LISTENING http://127.0.0.1:PORT
// then the two seeded accounts' e-mail addresses and codes, then one line per sign-in code it "mails".
//
//   node server.js [--port N] [--host 127.0.0.1] [--demo-code 246810] [--state FILE] [--clock-at HH:MM] [--verbose] [--stdin-lifeline]
//
// With --state it keeps its accounts, sessions and edits in FILE between runs (`make run`); without it, in memory.
// The service itself is TypeScript in web/src/testing/fake-service/, which the web build bundles into dist/.
// With --clock-at its clock runs from that time of today in the accounts' zone, so tests see the same hour of the day.
// With --stdin-lifeline it ends when its standard input closes, so a test that dies does not leave it behind.
import { readFileSync, readlinkSync } from 'node:fs';

import { NOT_BUILT, loadService } from './load.js';

function parseArgs(argv) {
  const args = { port: 0, host: '127.0.0.1', demoCode: null, state: null, clockAt: null, verbose: false, lifeline: false };
  for (let i = 0; i < argv.length; i += 1) {
    const arg = argv[i];
    const value = () => {
      i += 1;
      if (i >= argv.length) throw new Error(`${arg} needs a value`);
      return argv[i];
    };
    if (arg === '--port') args.port = Number(value());
    else if (arg === '--host') args.host = value();
    else if (arg === '--demo-code') args.demoCode = value();
    else if (arg === '--state') args.state = value();
    else if (arg === '--clock-at') args.clockAt = value();
    else if (arg === '--verbose') args.verbose = true;
    else if (arg === '--stdin-lifeline') args.lifeline = true;
    else throw new Error(`unknown argument ${arg}`);
  }
  if (!['127.0.0.1', 'localhost', '::1'].includes(args.host)) throw new Error('the stand-in listens on loopback only');
  if (args.demoCode !== null && !/^\d{6}$/.test(args.demoCode)) throw new Error('--demo-code takes six digits');
  if (args.clockAt !== null && !/^([01]\d|2[0-3]):[0-5]\d$/.test(args.clockAt)) throw new Error('--clock-at takes a time as HH:MM');
  return args;
}

let args;
try {
  args = parseArgs(process.argv.slice(2));
} catch (error) {
  process.stderr.write(`quv-stand-in: ${error.message}\n`);
  process.exit(2);
}
const service = loadService();
if (!service) {
  process.stderr.write(`quv-stand-in: ${NOT_BUILT}\n`);
  process.exit(2);
}

// This machine's zone, read without starting the runtime's date library (which costs the start a lot): the
// seeded accounts live in it.
function machineZone() {
  const named = (text) => (/^[A-Za-z][A-Za-z0-9_+-]*(\/[A-Za-z0-9_+-]+)*$/.test(text ?? '') ? text : null);
  const attempts = [
    () => named(process.env.TZ),
    () => named(readlinkSync('/etc/localtime').replace(/^.*\/zoneinfo\//, '')),
    () => named(readFileSync('/etc/timezone', 'utf8').trim()),
  ];
  for (const attempt of attempts) {
    try {
      const zone = attempt();
      if (zone) return zone;
    } catch {
      // the next source
    }
  }
  return undefined;
}

// A reader that went away (a closed pipe) is no reason to fail: the lines are only for it.
process.stdout.on('error', () => {});
const standIn = service.createStandIn({
  // Most runs never open the live socket: its library loads on the first handshake.
  WebSocketServer: async () => (await import('ws')).WebSocketServer,
  verbose: args.verbose,
  zone: machineZone(),
  ...(args.demoCode ? { demoCode: args.demoCode } : {}),
  ...(args.state ? { stateFile: args.state } : {}),
  ...(args.clockAt ? { clockAt: args.clockAt } : {}),
});
const url = await standIn.listen(args.port, args.host);
const { demo, fresh } = standIn.accounts;
process.stdout.write(`QUV_STANDIN_LISTENING ${url}\n`);
process.stdout.write(`QUV_STANDIN_DEMO email=${demo.user.email} code=${demo.code}\n`);
process.stdout.write(`QUV_STANDIN_NEW email=${fresh.user.email} code=${fresh.code}\n`);
// After the lines a reader waits for, so that what happened to the state file never stands in their place.
for (const notice of standIn.notices) process.stderr.write(`${notice}\n`);
service.saveCache();

const stop = () => standIn.close().then(() => process.exit(0));
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
if (args.lifeline) {
  process.stdin.on('end', stop);
  process.stdin.on('error', stop);
  process.stdin.resume();
}
